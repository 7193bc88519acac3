/*
 * Draws pages into one reused bitmap and saves each as a PNG when the next page starts or the
 * document ends. SetPrinterOutput must name a folder before BeginDoc, and NewPage and EndDoc need
 * a document in progress. Page size, folder and file counter are shared by the process; the
 * printing state and list of files belong to the printer.
 */
#include "Vcl/Printers.h"

#include <filesystem>

#include "ZqPluginCore/ZqBase.h"

namespace {

struct TPrinterOutput {
  int width = 4961;  // A4 at 600 dots an inch
  int height = 7016;
  std::string folder;
  int written = 0;
} theOutput;

}  // namespace

TPrinter* Printer() {
  static TPrinter printer;
  return &printer;
}

void SetPrinterOutput(int pageWidth, int pageHeight, const std::string& folder) {
  if (pageWidth <= 0 || pageHeight <= 0) throw EZqError("A printer page needs a positive size");
  theOutput.width = pageWidth;
  theOutput.height = pageHeight;
  theOutput.folder = folder;
}

int TPrinter::GetPageWidth() const { return theOutput.width; }
int TPrinter::GetPageHeight() const { return theOutput.height; }

void TPrinter::BeginDoc() {
  if (p_printing) throw EZqError("The printer is printing already");
  if (theOutput.folder.empty()) throw EZqError("No printer is set up");
  p_printing = true;
  p_pageNumber = 0;
  StartPage();
}

void TPrinter::StartPage() {
  ++p_pageNumber;
  p_page.SetSize(0, 0);
  p_page.SetSize(theOutput.width, theOutput.height);
  p_page.Fill({255, 255, 255, 255});
}

void TPrinter::WritePage() {
  std::error_code error;
  std::filesystem::create_directories(theOutput.folder, error);
  // The counter goes up before the save, so a page that fails to save still uses its number.
  const std::string file =
      (std::filesystem::path(theOutput.folder) / ("page-" + std::to_string(++theOutput.written) + ".png")).string();
  p_page.SaveToFile(file);
  p_files.push_back(file);
}

void TPrinter::NewPage() {
  if (!p_printing) throw EZqError("The printer is not printing");
  WritePage();
  StartPage();
}

void TPrinter::EndDoc() {
  if (!p_printing) throw EZqError("The printer is not printing");
  // Cleared before the write, so a failed save still lets BeginDoc start again.
  p_printing = false;
  try {
    WritePage();
  } catch (...) {
    p_page.SetSize(0, 0);
    throw;
  }
  p_page.SetSize(0, 0);
}

void TPrinter::Abort() {
  p_printing = false;
  p_page.SetSize(0, 0);
}
