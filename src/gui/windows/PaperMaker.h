#pragma once

#include "session/PaperWork.h"

#include <memory>

// The windows' side of the papers: which buyer and whether a sample are asked, what came of the
// making and the letter is shown.

// Makes one paper of the order for its buyer as the register holds it (Buyer receives that
// record) and hands it to Score or Contract, left open for the manager. False, and said, when the
// buyer is not in the register.
bool MakePaper(TSession& Session, TOrder& Order, TCompany& Buyer, TPaper Paper, std::unique_ptr<office::Workbook>& Score,
               std::unique_ptr<office::TextDocument>& Contract);

// Makes the order's papers that have no PDF copy yet (hidden, closed once copied) and opens the
// manager's mail program (xdg-email, or the command ORDERDESK_MAIL_COMMAND names) with a new
// message to the buyer's e-mail, both copies attached. False, and said, when it cannot.
bool SendPapers(TSession& Session, TOrder& Order);
// The УПД of one of the order's shipments, for the buyer it was saved for, left open; what it left
// out goes to the memo. Nothing when the buyer is not found (said).
struct TShipment;
std::unique_ptr<office::Workbook> MakeUpd(TSession& Session, TOrder& Order, const TShipment& Shipment);

// Opens the folder of the order's PDF copies in the file manager.
void OpenPapersFolder(TSession& Session, const TOrder& Order);
