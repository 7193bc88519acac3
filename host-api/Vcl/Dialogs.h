// Message boxes, file, folder, colour and print dialogs. Nothing is shown: every
// dialog, and every modal form, is put to the process-wide dialog
// responder, which the stand-in host or a test sets. Without a responder a
// dialog raises EZqUnexpectedDialog; nothing ever blocks or reads input.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Vcl/Controls.h"
#include "Vcl/Strings.h"

class TCustomForm;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
  mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// mbYes gives mrYes, mbOK mrOk and so on.
ZQ_API TModalResult ModalResultOfButton(TMsgDlgBtn button);

enum class TZqDialogKind { Message, ModalForm, OpenFile, SaveFile, Folder, Colour, Print };

// One dialog as the responder sees it, and the answer it gives.
struct ZQ_API TZqDialog {
  TZqDialogKind Kind = TZqDialogKind::Message;
  // The message; the form's caption; the file, folder or colour dialog's title.
  std::string Text;
  // A message box's caption ("" for the application's title).
  std::string Caption;
  TMsgDlgType Type = mtCustom;
  TMsgDlgButtons Buttons;
  // The result of the button that Enter would press.
  TModalResult DefaultResult = mrNone;
  int HelpContext = 0;
  // Seconds after which a message box closes by itself; 0: it waits.
  int TimeOut = 0;
  std::optional<TPoint> Position;
  TCustomForm* Form = nullptr;
  // File dialogs: "Text files (*.txt)|*.txt|All|*.*", 1-based filter index.
  std::string Filter;
  int FilterIndex = 1;
  std::string InitialDir;
  std::string DefaultExt;
  bool MultiSelect = false;

  // The answer: a message box's or form's result, mrOk or mrCancel for the
  // others; the chosen files (or the folder); the chosen colour. Dialogs
  // come with their current file name, folder or colour filled in.
  TModalResult Result = mrNone;
  std::vector<std::string> Files;
  TColor Color = clBlack;

  // "message box (Confirmation; Yes, No): "Do you ...?"" and the like.
  std::string Describe() const;
};

struct ZQ_API IZqDialogResponder {
  virtual ~IZqDialogResponder() = default;
  // Fills in the answer. For a modal form it may instead work the form's
  // controls as a user would (clicking a button with a modal result
  // closes it); a form it leaves open gets the Result it answers.
  virtual void Answer(TZqDialog& dialog) = 0;
};

// Answers the previous responder.
ZQ_API IZqDialogResponder* SetDialogResponder(IZqDialogResponder* responder);
ZQ_API IZqDialogResponder* GetDialogResponder();

// Sets a responder for the life of the object, then puts back the one before.
class ZQ_API TDialogResponderScope {
 public:
  explicit TDialogResponderScope(IZqDialogResponder* responder)
      : p_previous(SetDialogResponder(responder)) {}
  ~TDialogResponderScope() { SetDialogResponder(p_previous); }
  TDialogResponderScope(const TDialogResponderScope&) = delete;
  TDialogResponderScope& operator=(const TDialogResponderScope&) = delete;

 private:
  IZqDialogResponder* p_previous;
};

// A dialog that nobody expected; its text says which.
class ZQ_API EZqUnexpectedDialog : public EZqError {
 public:
  explicit EZqUnexpectedDialog(const std::string& what) : EZqError(what) {}
};

// Puts the dialog to the responder. Raises EZqUnexpectedDialog when there
// is none, and EZqError for a dialog from a worker thread. The dialog's
// modal loop (Vcl/HostClock.h) is up meanwhile: a responder that moves the
// clock on runs the due timers, also from inside the handler that opened it.
ZQ_API void AskDialogResponder(TZqDialog& dialog);

// The chosen button's result; it must be one of the buttons offered.
ZQ_API TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons,
                               int helpContext);
ZQ_API TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons,
                               int helpContext, TMsgDlgBtn defaultButton);
ZQ_API TModalResult MessageDlgPos(const std::string& message, TMsgDlgType type,
                                  TMsgDlgButtons buttons, int helpContext, int x, int y);
// With a caption of its own.
ZQ_API TModalResult TaskMessageDlg(const std::string& title, const std::string& message,
                                   TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);
ZQ_API void ShowMessage(const std::string& message);
// A message box that closes by itself after timeOutSeconds: the chosen
// button's result, or mrNone when the responder let it time out (answered
// mrNone).
ZQ_API TModalResult ZqMessageDlgTimeOut(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons,
                                        int helpContext, int timeOutSeconds);

enum TOpenOption {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
  ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
  ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofEnableSizing, ofDontAddToRecent,
  ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

class ZQ_API TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner);

  const std::string& GetFilter() const { return p_filter; }
  void SetFilter(const std::string& filter) { p_filter = filter; }
  int GetFilterIndex() const { return p_filterIndex; }
  void SetFilterIndex(int index) { p_filterIndex = index; }
  const std::string& GetFileName() const { return p_fileName; }
  void SetFileName(const std::string& fileName) { p_fileName = fileName; }
  // All chosen files (one unless ofAllowMultiSelect).
  TStrings& GetFiles() { return p_files; }
  const TStrings& GetFiles() const { return p_files; }
  const std::string& GetInitialDir() const { return p_initialDir; }
  void SetInitialDir(const std::string& folder) { p_initialDir = folder; }
  const std::string& GetTitle() const { return p_title; }
  void SetTitle(const std::string& title) { p_title = title; }
  const std::string& GetDefaultExt() const { return p_defaultExt; }
  void SetDefaultExt(const std::string& ext) { p_defaultExt = ext; }
  TOpenOptions GetOptions() const { return p_options; }
  void SetOptions(TOpenOptions options) { p_options = options; }

  // True when the user chose: FileName, Files and FilterIndex are then
  // those chosen. A save dialog adds DefaultExt to a name without one.
  bool Execute();

 protected:
  virtual TZqDialogKind Kind() const { return TZqDialogKind::OpenFile; }

 private:
  std::string p_filter;
  int p_filterIndex = 1;
  std::string p_fileName;
  TStringList p_files;
  std::string p_initialDir;
  std::string p_title;
  std::string p_defaultExt;
  TOpenOptions p_options{ofHideReadOnly, ofEnableSizing};
};

class ZQ_API TSaveDialog : public TOpenDialog {
 public:
  using TOpenDialog::TOpenDialog;

 protected:
  TZqDialogKind Kind() const override { return TZqDialogKind::SaveFile; }
};

class ZQ_API TColorDialog : public TComponent {
 public:
  explicit TColorDialog(TComponent* owner) : TComponent(owner) {}
  TColor GetColor() const { return p_color; }
  void SetColor(TColor color) { p_color = color; }
  bool Execute();

 private:
  TColor p_color = clBlack;
};

// The printer's dialog: true when the user prints (OK), false on Cancel.
class ZQ_API TPrintDialog : public TComponent {
 public:
  explicit TPrintDialog(TComponent* owner) : TComponent(owner) {}
  bool Execute();
};

// Folder browsing: true when the user chose a folder, now in `directory`
// (which also gives the folder to start in).
ZQ_API bool SelectDirectory(const std::string& caption, const std::string& root,
                            std::string& directory);
