// "File format": a cloud's import format shown read-only.
#pragma once

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "windows/F_PCLFileFormatEditor.h"

class TFormPCLFileFormatViewer : public TForm {
 public:
  explicit TFormPCLFileFormatViewer(TComponent* owner);

  // The format lives in the frame, not in the window. The constructor creates the frame, so both
  // accessors can be used before the window is first shown.
  void SetFileFormat(const pclFileFormatDataType& aValue) { FramePCLFileFormatEditor->SetFileFormat(aValue); }
  const pclFileFormatDataType& GetFileFormat() const { return FramePCLFileFormatEditor->GetFileFormat(); }

  TPanel* PanelClient;
  TFramePCLFileFormatEditor* FramePCLFileFormatEditor;
  TButton* ButtonClose;

 protected:
  void DoShow() override;
};
