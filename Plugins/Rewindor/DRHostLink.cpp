/*
 * Keeps one process-wide report behind a mutex that stays held during the call, so a report must
 * not itself report or replace it.
 */
#include "DRHostLink.h"

#include <iostream>
#include <mutex>

namespace {
std::mutex gReportLock;
DRReportMessageProc gReport;
}  // namespace

void DRSetReportMessage(DRReportMessageProc aProc) {
  std::lock_guard<std::mutex> lock(gReportLock);
  gReport = std::move(aProc);
}

void DRReportMessage(int aKind, const std::string& aText) {
  std::lock_guard<std::mutex> lock(gReportLock);
  if (gReport) gReport(aKind, aText);
  else std::cerr << "Rewindor (" << aKind << "): " << aText << '\n';
}
