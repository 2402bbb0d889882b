#pragma once

#include <QString>

// An INI file with the private-profile behaviour the manager's files were made with: Windows-1251
// text, section and key names in any letter case, values without surrounding blanks, a missing
// file, section or key reading as the default. Every write goes to the file at once and changes
// only its own line; the file is replaced whole, so a failed write leaves the old file as it was.
// A file saved in UTF-8 by some editor is read as such and written back in Windows-1251.
class TIniFile {
public:
    explicit TIniFile(const QString& FileName);

    const QString& FileName() const { return fileName_; }
    QString ReadString(const QString& Section, const QString& Key, const QString& Default) const;
    // A value that is not a whole decimal number within 32 bits reads as the default.
    qint32 ReadInteger(const QString& Section, const QString& Key, qint32 Default) const;
    // Raises AppError naming the file when the file cannot be written.
    void WriteString(const QString& Section, const QString& Key, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Key, qint32 Value);
    // Takes the key's line out of the file; nothing when there is none.
    void DeleteKey(const QString& Section, const QString& Key);

private:
    QString fileName_;
};

// Replaces a file with `content`: either the whole new content is on disk or the old file is
// left as it was. Raises AppError naming the file.
void WriteWhole(const QString& fileName, const QByteArray& content);
