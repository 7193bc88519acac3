// The writer of PCB files: the points of one source (a cloud as its store holds it), with the
// cloud's bounding volume and raw-coordinate volume.
#pragma once

#include <ostream>
#include <string>

#include "ZqPluginCore/ZqBase.h"
#include "io/pclCloudFile.h"

class TZqProgressDlg;

class pclPCBWriterClass : public TObject {
 public:
  // The source is not owned; a cloud must be loaded.
  pclPCBWriterClass(pclPointSourceClass* aProxy, std::string aFilename);

  pclPointSourceClass* Proxy() const { return p_Proxy; }
  const std::string& Filename() const { return p_Filename; }
  TZqProgressDlg* Progress() const { return p_Progress; }
  void SetProgress(TZqProgressDlg* aProgress) {
    if (p_Progress != aProgress) p_Progress = aProgress;
  }

  // Creates the file, replacing one that exists, and writes the cloud.
  // EZqError when the file cannot be created or written; it may then be
  // partly written.
  void Execute();
  // Writes the cloud to aStream, which another owner opened and closes.
  // EZqError when the stream fails.
  void WriteTo(std::ostream& aStream);
  // The progress dialog's percentage, when there is a dialog.
  void DoProgress(double aPercent);

 protected:
  virtual void DoWrite(std::ostream& aStream);

 private:
  pclPointSourceClass* p_Proxy;
  std::string p_Filename;
  TZqProgressDlg* p_Progress = nullptr;
};
