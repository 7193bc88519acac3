// Message boxes and the file, folder, colour and print dialogs, answered by
// the scripted responder; what happens without an answer; the printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include <unistd.h>

#include "Vcl/Dialogs.h"
#include "Vcl/Forms.h"
#include "Vcl/Printers.h"
#include "Vcl/ScriptedDialogs.h"

namespace {

// Checks how dialog calls behave when a scripted responder answers in the user's place. A test
// queues the dialogs it expects with their answers, makes the calls, then compares the results
// with what the responder recorded. Entries are used in the order they were queued, so they must
// be set up before the dialogs appear and in the same sequence. The fixture installs a fresh
// responder for one test at a time, while one plain test runs with none set. The last test goes on
// from the print dialog to the shared printer and follows whole documents through it.
class DialogsTest : public ::testing::Test {
 protected:
  // Declared before the scope and so destroyed after it: the installed pointer stays valid until
  // the scope has ended.
  TScriptedDialogResponder responder;
  TDialogResponderScope scope{&responder};
};

TEST_F(DialogsTest, MessageBoxesGetTheScriptedButtons) {
  // The pattern matches a part of the text, so "load point clouds" is found inside the longer
  // question below.
  responder.ExpectMessage("load point clouds", mrYes)
      .ExpectMessage("Cancel the editing", mrNo)
      .ExpectMessage("Done", mrOk);
  EXPECT_EQ(MessageDlg("Do you want to load point clouds data within the road file?", mtConfirmation, mbYesNo, 0),
            mrYes);
  EXPECT_EQ(MessageDlg("Cancel the editing ?", mtWarning, mbYesNo, 0, mbNo), mrNo);
  ShowMessage("Done.");
  EXPECT_EQ(responder.GetPendingCount(), 0);
  EXPECT_EQ(responder.GetSeen().front(),
            "message box (Confirmation; Yes, No): \"Do you want to load point clouds data within the road file?\"");
  responder.CheckAllAnswered();
}

TEST_F(DialogsTest, AnUnexpectedMessageBoxFailsWithItsText) {
  // The pattern does not occur in the text shown, so the call throws and the entry stays queued.
  // The final check can then name both the dialog that never came and the one nobody expected.
  responder.ExpectMessage("Something else", mrOk);
  try {
    MessageDlg("Cannot read the file. because a version is new.", mtError, {mbOK}, 0);
    FAIL() << "the message box went unnoticed";
  } catch (const EZqUnexpectedDialog& e) {
    EXPECT_STREQ(e.what(),
                 "Unexpected message box (Error; OK): \"Cannot read the file. because a version is new.\" "
                 "(expected: message box matching \"Something else\")");
  }
  // Even when the code under test swallowed it, the check reports it.
  try {
    responder.CheckAllAnswered();
    FAIL();
  } catch (const EZqError& e) {
    std::string text = e.what();
    EXPECT_NE(text.find("expected but not shown: message box matching \"Something else\""), std::string::npos);
    EXPECT_NE(text.find("Cannot read the file."), std::string::npos) << text;
  }
}

TEST_F(DialogsTest, AnswerMustBeOneOfTheButtonsOffered) {
  // The box offers Yes and No, so a scripted OK is refused instead of being handed to the caller.
  responder.ExpectMessage("Continue?", mrOk);
  try {
    MessageDlg("Continue?", mtConfirmation, mbYesNo, 0);
    FAIL();
  } catch (const EZqError& e) {
    EXPECT_NE(std::string(e.what()).find("The answer OK is no button of the message box"), std::string::npos)
        << e.what();
  }
}

TEST_F(DialogsTest, CancelPicksTheButtonThatCloses) {
  // One cancel answer gives different results by buttons: Cancel where it is offered, No for
  // Yes/No, and OK when it is the sole button.
  responder.ExpectCancel(TZqDialogKind::Message).ExpectCancel(TZqDialogKind::Message).ExpectCancel(
      TZqDialogKind::Message);
  EXPECT_EQ(MessageDlg("a", mtConfirmation, mbYesNoCancel, 0), mrCancel);
  EXPECT_EQ(MessageDlg("b", mtConfirmation, mbYesNo, 0), mrNo);
  EXPECT_EQ(MessageDlg("c", mtInformation, {mbOK}, 0), mrOk);
}

TEST(DialogsWithoutResponder, EveryDialogRaisesInsteadOfBlocking) {
  TDialogResponderScope none(nullptr);
  try {
    ShowMessage("Hello");
    FAIL();
  } catch (const EZqUnexpectedDialog& e) {
    EXPECT_NE(std::string(e.what()).find("No dialog responder is set for the message box (Custom; OK): \"Hello\""),
              std::string::npos)
        << e.what();
  }
  auto form = Create<TForm>(nullptr);
  form->SetCaption("Options");
  // ShowModal must undo its work when the exception passes through it; a form left modal would
  // block input to other windows.
  EXPECT_THROW(form->ShowModal(), EZqUnexpectedDialog);
  EXPECT_FALSE(form->GetVisible());
  EXPECT_EQ(Screen->GetModalForm(), nullptr);
  TOpenDialog open(nullptr);
  EXPECT_THROW(open.Execute(), EZqUnexpectedDialog);
}

TEST_F(DialogsTest, MessagePositionCaptionAndDefaultReachTheResponder) {
  TZqDialog seen;
  // The handler copies the dialog because the checks run after the call has returned.
  // MessageDlgPos is given no default here, and for OK/Cancel the default answer comes out as
  // mrOk.
  responder.Expect(TZqDialogKind::Message, "", [&](TZqDialog& d) {
    seen = d;
    d.Result = d.DefaultResult;
  });
  responder.Expect(TZqDialogKind::Message, "", [&](TZqDialog& d) {
    seen = d;
    d.Result = mrNo;
  });
  EXPECT_EQ(MessageDlgPos("Do you delete configuration?", mtConfirmation, mbOKCancel, 0, 300, 200), mrOk);
  ASSERT_TRUE(seen.Position.has_value());
  EXPECT_EQ(*seen.Position, (TPoint{300, 200}));
  // This call overwrites seen, so the position had to be checked first. The default recorded is
  // mrYes although the handler answers mrNo.
  EXPECT_EQ(TaskMessageDlg("Open Error", "Failed to read the file.", mtError, mbYesNo, 7), mrNo);
  EXPECT_EQ(seen.Caption, "Open Error");
  EXPECT_EQ(seen.HelpContext, 7);
  EXPECT_EQ(seen.DefaultResult, mrYes);
}

TEST_F(DialogsTest, ATimeOutBoxShowsItsTimeAndMayCloseByItself) {
  int timeOut = -1;
  // A box with a time-out, here 10, may be answered with mrNone, meaning that it closed by itself.
  // The same answer to a plain box, whose TimeOut is 0, raises an error.
  responder.Expect(TZqDialogKind::Message, "wheel", [&](TZqDialog& d) {
    timeOut = d.TimeOut;
    d.Result = mrOk;
  });
  responder.Expect(TZqDialogKind::Message, "wheel", [](TZqDialog& d) { d.Result = mrNone; });
  responder.Expect(TZqDialogKind::Message, "plain", [&](TZqDialog& d) {
    timeOut = d.TimeOut;
    d.Result = mrNone;
  });
  EXPECT_EQ(ZqMessageDlgTimeOut("The wheel starts.", mtInformation, {mbOK}, 0, 10), mrOk);
  EXPECT_EQ(timeOut, 10);
  EXPECT_EQ(ZqMessageDlgTimeOut("The wheel starts.", mtInformation, {mbOK}, 0, 10), mrNone);
  // A box that waits must be answered with one of its buttons.
  EXPECT_THROW(MessageDlg("A plain box.", mtInformation, {mbOK}, 0), EZqError);
  EXPECT_EQ(timeOut, 0);
}

TEST_F(DialogsTest, FileDialogsTakeTheChosenFilesAndFilter) {
  TOpenDialog open(nullptr);
  open.SetFilter("Layser Data(*.las)|*.las|Configuration(*.cfg)|*.cfg");
  open.SetOptions({ofAllowMultiSelect, ofFileMustExist});
  // The filter index counts from one, so 2 is the *.cfg entry of the two pairs above.
  responder.ExpectOpenFiles({"/data/a.cfg", "/data/b.cfg"}, 2);
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.GetFiles().ToVector(), (std::vector<std::string>{"/data/a.cfg", "/data/b.cfg"}));
  EXPECT_EQ(open.GetFileName(), "/data/a.cfg");
  EXPECT_EQ(open.GetFilterIndex(), 2);

  responder.ExpectCancel(TZqDialogKind::OpenFile);
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(open.GetFileName(), "/data/a.cfg");  // unchanged

  TSaveDialog save(nullptr);
  // Added when the chosen name has no extension: "/out/export" becomes "/out/export.csv", while
  // "name.txt" further down keeps its own.
  save.SetDefaultExt("csv");
  save.SetFileName("cloud.csv");
  TZqDialog proposed;
  responder.Expect(TZqDialogKind::SaveFile, "", [&](TZqDialog& d) {
    // Copied before Files is overwritten, so that it holds the proposed name and not the answer.
    proposed = d;
    d.Files = {"/out/export"};
    d.Result = mrOk;
  });
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(proposed.Files, (std::vector<std::string>{"cloud.csv"}));
  EXPECT_EQ(save.GetFileName(), "/out/export.csv");
  responder.ExpectSaveFile("/out/dir.v2/name.txt");
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.GetFileName(), "/out/dir.v2/name.txt");

  // Without ofAllowMultiSelect, two files are refused. The closing check still passes, so the
  // refused entry counts as used.
  TOpenDialog single(nullptr);
  responder.ExpectOpenFiles({"/a", "/b"});
  EXPECT_THROW(single.Execute(), EZqError);
  responder.CheckAllAnswered();
}

TEST_F(DialogsTest, FolderAndColourDialogs) {
  std::string folder = "/start";
  responder.ExpectFolder("/recordings").ExpectCancel(TZqDialogKind::Folder);
  EXPECT_TRUE(SelectDirectory("Choose the working folder", "", folder));
  EXPECT_EQ(folder, "/recordings");
  EXPECT_FALSE(SelectDirectory("Choose the working folder", "", folder));
  EXPECT_EQ(folder, "/recordings");

  TColorDialog colour(nullptr);
  colour.SetColor(clRed);
  responder.ExpectColour(ColorFromRGB(1, 2, 3));
  ASSERT_TRUE(colour.Execute());
  EXPECT_EQ(colour.GetColor(), ColorFromRGB(1, 2, 3));
  responder.CheckAllAnswered();
}

TEST_F(DialogsTest, ADialogFromAWorkerThreadIsRefused) {
  // The launch policy forces a separate thread; the default one might run the lambda on the main
  // thread inside get(). The exception becomes a string there, so its text can be compared here.
  auto result = std::async(std::launch::async, [] {
    try {
      ShowMessage("from a worker");
      return std::string("shown");
    } catch (const EZqError& e) {
      return std::string(e.what());
    }
  });
  EXPECT_NE(result.get().find("outside the main thread"), std::string::npos);
  // Empty because the call is refused before it reaches the responder. The get() above has already
  // waited for the worker.
  EXPECT_TRUE(responder.GetSeen().empty());
}

TEST_F(DialogsTest, ScopesRestoreTheResponderBefore) {
  TScriptedDialogResponder inner;
  {
    TDialogResponderScope s(&inner);
    EXPECT_EQ(GetDialogResponder(), &inner);
  }
  EXPECT_EQ(GetDialogResponder(), &responder);
}

TEST_F(DialogsTest, ThePrintDialogAndThePrintersPages) {
  TPrintDialog dialog(nullptr);
  responder.ExpectPrint(false).ExpectPrint(true);
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(dialog.Execute());
  responder.CheckAllAnswered();

  TPrinter& printer = *Printer();
  SetPrinterOutput(40, 30, "");
  EXPECT_THROW(printer.BeginDoc(), EZqError);  // no folder named
  // A failed BeginDoc must not leave the printer printing, or the next BeginDoc would be refused
  // as a second start.
  EXPECT_FALSE(printer.GetPrinting());
  // The process id keeps test processes that run side by side out of the same folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vcl-printer-" + std::to_string(::getpid()));
  SetPrinterOutput(40, 30, folder.string());
  // The list may already hold files, so the checks count from here: with 3 present, the two new
  // pages are entries 3 and 4.
  const size_t before = printer.GetPrintedFiles().size();
  printer.BeginDoc();
  EXPECT_THROW(printer.BeginDoc(), EZqError);
  EXPECT_EQ(40, printer.GetPage().GetWidth());
  // Pixels count from zero, so (39, 29) is the last one of a 40 by 30 page.
  EXPECT_EQ((TRGBA{255, 255, 255, 255}), printer.GetPage().GetPixel(39, 29));
  printer.GetPage().SetPixel(1, 2, {9, 8, 7, 255});
  printer.NewPage();
  EXPECT_EQ(2, printer.GetPageNumber());
  EXPECT_EQ((TRGBA{255, 255, 255, 255}), printer.GetPage().GetPixel(1, 2));
  printer.EndDoc();
  EXPECT_THROW(printer.EndDoc(), EZqError);
  ASSERT_EQ(before + 2, printer.GetPrintedFiles().size());
  TBitmap first;
  first.LoadFromFile(printer.GetPrintedFiles()[before]);
  EXPECT_EQ((TRGBA{9, 8, 7, 255}), first.GetPixel(1, 2));
  EXPECT_NE(printer.GetPrintedFiles()[before], printer.GetPrintedFiles()[before + 1]);
  // An aborted document writes nothing.
  printer.BeginDoc();
  printer.Abort();
  EXPECT_EQ(before + 2, printer.GetPrintedFiles().size());
  // The output settings outlast this test, so the small page and the folder about to be deleted
  // must be replaced.
  SetPrinterOutput(4961, 7016, "");
  std::filesystem::remove_all(folder);
}

}  // namespace
