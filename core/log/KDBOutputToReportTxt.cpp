/*
 * Picks battle reports out of the fan-out and writes them through a KDBWriter made on first use.
 * Later records find it through the atomic pointer and skip the mutex, while mOwned keeps the
 * ownership.
 */
#include "core/log/KDBOutputToReportTxt.h"

#include "core/log/KDBWriter.h"

namespace KXW::Debugger {

KDBOutputToReportTxt::KDBOutputToReportTxt() = default;
KDBOutputToReportTxt::~KDBOutputToReportTxt() = default;

void KDBOutputToReportTxt::Output(const KDBLogNode& record) {
  if (record.Type != KDBLogType::BattleReport) return;
  KDBWriter* w = mWriter.load(std::memory_order_acquire);
  if (!w) {
    // Two threads with the first battle report at once must still make one writer.
    std::lock_guard lock(mCreating);
    // A thread that waited for the lock finds the writer already made.
    if (!mOwned) {
      mOwned = std::make_unique<KDBWriter>(mReportFileName);
      mWriter.store(mOwned.get(), std::memory_order_release);
    }
    w = mOwned.get();
  }
  w->Output(record);
}

void KDBOutputToReportTxt::Release() {
  if (KDBWriter* w = Writer()) w->Release();
}

KDBWriter* KDBOutputToReportTxt::Writer() { return mWriter.load(std::memory_order_acquire); }

}  // namespace KXW::Debugger
