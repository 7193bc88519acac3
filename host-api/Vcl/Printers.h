// The printer. Nothing reaches a device: each page is a bitmap of the size
// the host sets, white when it starts, and is written as a PNG file
// ("page-1.png", "page-2.png" ... counted over the process) into the folder
// the host names when the next page starts or the document ends.
#pragma once

#include <string>
#include <vector>

#include "Vcl/Graphics.h"

class ZQ_API TPrinter {
 public:
  // Starts a document on its first page; raises EZqError while one is
  // printing or when the host named no folder.
  void BeginDoc();
  // Writes the page and starts another.
  void NewPage();
  // Writes the last page; the document ends. A PNG that cannot be written
  // raises EZqError naming it, and the document ends all the same.
  void EndDoc();
  // Ends the document without writing the page.
  void Abort();
  bool GetPrinting() const { return p_printing; }
  int GetPageWidth() const;
  int GetPageHeight() const;
  int GetPageNumber() const { return p_pageNumber; }
  const std::string& GetTitle() const { return p_title; }
  void SetTitle(const std::string& title) { p_title = title; }
  // The page being printed, what the printer's canvas draws on.
  TBitmap& GetPage() { return p_page; }
  // The files written, in order.
  const std::vector<std::string>& GetPrintedFiles() const { return p_files; }

 private:
  bool p_printing = false;
  int p_pageNumber = 0;
  std::string p_title;
  TBitmap p_page;
  std::vector<std::string> p_files;

  void StartPage();
  void WritePage();
};

// The one printer of the process.
ZQ_API TPrinter* Printer();

// The host's side: the page size in printer pixels and the folder pages
// are written to ("" prints nowhere: BeginDoc raises).
ZQ_API void SetPrinterOutput(int pageWidth, int pageHeight, const std::string& folder);
