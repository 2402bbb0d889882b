#include "windows/Modal.h"

namespace {
TModalRunner& runner()
{
    static TModalRunner current;
    return current;
}
}  // namespace

int ShowModal(QDialog& dialog) { return runner() ? runner()(dialog) : dialog.exec(); }

TModalRunner SetModalRunner(TModalRunner next)
{
    TModalRunner previous = std::move(runner());
    runner() = std::move(next);
    return previous;
}
