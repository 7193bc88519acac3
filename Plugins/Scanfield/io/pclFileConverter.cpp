/*
 * Turns a list of point files into PCB files, one at a time. Execute gives each source a temporary
 * cloud, loads it, writes it to the path from OutputFilename and deletes the cloud before the next
 * begins, so clouds do not pile up. Load failures are collected as messages, while other
 * exceptions end the run after cleaning up.
 */
#include "io/pclFileConverter.h"

#include <filesystem>

#include "Korvan/ZqProgressDlg.h"
#include "ZqPluginCore/ZqServices.h"
#include "io/pclCustomPCLReader.h"
#include "io/pclPCBWriter.h"

namespace fs = std::filesystem;

pclFileConverterClass::pclFileConverterClass(pclCloudMakerClass* aModel) : p_Model(aModel) {
  ZQ_ASSERT(aModel != nullptr);
}

const std::string& pclFileConverterClass::GetSrcFilename(int i) const {
  if (i < 1 || i > GetNumberOfNodes()) throw pclListIndexError();
  return p_SrcFilenames[static_cast<size_t>(i - 1)];
}

std::string pclFileConverterClass::OutputFilename(const std::string& aSource) const {
  switch (p_FolderMethod) {
    case pclConvOutputFolderMethodType::_pclOM_SameAsInputFileFolder:
      return fs::path(aSource).replace_extension(".pcb").string();
    case pclConvOutputFolderMethodType::_pclOM_SpecifyOutputFolder:
      // With the folder /out, /scans/a.las becomes /out/a.pcb.
      return (fs::path(p_OutputDirectry) / fs::path(aSource).filename()).replace_extension(".pcb").string();
  }
  throw EZqError("");
}

bool pclFileConverterClass::Execute() {
  TZqProgressDlg* dialog = theApplicationServices ? theApplicationServices->CreateProgressDialog() : nullptr;
  if (dialog) dialog->Execute("Convert", 2 * GetNumberOfNodes(), false);
  bool converted = true;
  p_Messages.clear();
  try {
    for (const std::string& source : p_SrcFilenames) {
      const std::string name = fs::path(source).filename().string();
      pclCloudFileClass* cloud = p_Model->AppendCloudFile();
      try {
        cloud->SetName(name);
        cloud->SetFilename(source);
        if (dialog) dialog->Section("loading... " + name);
        // A missing file or one its reader refuses is among the messages,
        // and the next one is converted.
        bool loaded = false;
        try {
          loaded = cloud->EnsureRealSubject(dialog);
        } catch (const std::exception& e) {
          p_Messages.push_back(std::string(e.what()) + "\r\n'" + source + "'");
        }
        // Covers both an exception and a plain false; the cloud's own messages follow the
        // exception's text.
        if (!loaded)
          for (const std::string& message : cloud->GetErrorMsgs()) p_Messages.push_back(message);
        if (loaded) {
          const std::string target = OutputFilename(source);
          if (dialog) dialog->Section("writing... " + name);
          Owned<pclPCBWriterClass> writer = Create<pclPCBWriterClass>(cloud, target);
          writer->SetProgress(dialog);
          writer->Execute();
        }
        // A load that stopped early is still written out, yet it makes the whole run return false.
        if (!loaded || !cloud->IsLoadComplete()) converted = false;
      } catch (...) {
        // When the writer throws, for instance, the removal below is skipped, so the cloud goes
        // here; the outer handler then finishes the dialog.
        p_Model->DeleteCloudFile(cloud);
        throw;
      }
      p_Model->DeleteCloudFile(cloud);
    }
  } catch (...) {
    if (dialog) dialog->Finish();
    throw;
  }
  if (dialog) dialog->Finish();
  return converted;
}
