// The writer of PCB files: one cloud as its store holds it, with the
// cloud's bounding volume and raw-coordinate volume.
#pragma once

#include <ostream>
#include <string>

#include "ZqPluginCore/ZqBase.h"

class pclPointCloudProxyClass;
class TZqProgressDlg;

class pclPCBWriterClass : public TObject {
 public:
  // The cloud is not owned; it must be loaded.
  pclPCBWriterClass(pclPointCloudProxyClass* aProxy, std::string aFilename);

  pclPointCloudProxyClass* Proxy() const { return p_Proxy; }
  const std::string& Filename() const { return p_Filename; }
  TZqProgressDlg* Progress() const { return p_Progress; }
  void SetProgress(TZqProgressDlg* aProgress) {
    if (p_Progress != aProgress) p_Progress = aProgress;
  }

  // Creates the file, replacing one that exists, and writes the cloud.
  // EZqError when the file cannot be created or written; it may then be
  // partly written.
  void Execute();
  // The progress dialog's percentage, when there is a dialog.
  void DoProgress(double aPercent);

 protected:
  virtual void DoWrite(std::ostream& aStream);

 private:
  pclPointCloudProxyClass* p_Proxy;
  std::string p_Filename;
  TZqProgressDlg* p_Progress = nullptr;
};
