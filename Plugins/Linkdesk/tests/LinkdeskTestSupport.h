// What the Linkdesk tests share: a stand-in host with its settings, a
// scripted dialog responder, and chat windows that host or connect on
// loopback.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FormChat.h"
#include "LinkdeskTexts.h"
#include "TestHost.h"
#include "Vcl/ScriptedDialogs.h"
#include "ZqPluginControls/Environment.h"

class TLinkdeskTestBase : public ::testing::Test {
 protected:
  TLinkdeskTestBase() : p_scope(&responder) {
    LoadLinkdeskTexts(1);
    // Logs go to the test's own folder, never beside the executable.
    std::filesystem::create_directories(host.Folder().Path() / "logs" / "Log");
    globalEnvironment->WriteStringTo("Linkdesk", "", "DataPath", (host.Folder().Path() / "logs").string());
  }
  void TearDown() override {
    EXPECT_TRUE(responder.GetUnexpected().empty()) << responder.GetUnexpected().front();
  }

  static void WriteSetting(const std::string& key, const std::string& value) {
    globalEnvironment->WriteStringTo("Linkdesk", "Linkdesk", key, value);
  }

  // A chat window shown with these settings.
  // The DS port "0" lets the system choose: tests never share a port.
  // So does the file port "0" of a host; a client given "0" opens no file connection.
  Owned<TFormChat> ShowChat(const std::string& chatPort, bool saveLog = false, const std::string& dsPort = "0",
                            const std::string& filePort = "0") {
    WriteSetting("ChatPort", chatPort);
    WriteSetting("DSPort", dsPort);
    WriteSetting("FilePort", filePort);
    WriteSetting("SaveLog", saveLog ? "1" : "0");
    Owned<TFormChat> chat = Create<TFormChat>(nullptr);
    chat->Services = &host.Host();
    chat->SetHostBindIP("127.0.0.1");
    chat->Show();
    return chat;
  }

  // Hosts as `name` on a port the system chooses.
  Owned<TFormChat> HostAs(const std::string& name, bool saveLog = false) {
    Owned<TFormChat> chat = ShowChat("0", saveLog);
    chat->EdtName->SetText(name);
    chat->CheckBoxHost->SetChecked(true);
    chat->BtnConnect->Click();
    return chat;
  }

  Owned<TFormChat> ConnectAs(const std::string& name, unsigned port, bool saveLog = false, unsigned dsPort = 0,
                             unsigned filePort = 0) {
    Owned<TFormChat> chat = ShowChat(std::to_string(port), saveLog, std::to_string(dsPort), std::to_string(filePort));
    chat->EdtName->SetText(name);
    chat->EdtIPaddress->SetText("127.0.0.1");
    chat->CheckBoxHost->SetChecked(false);
    chat->BtnConnect->Click();
    return chat;
  }

  static bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  static int CountOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  static bool Shows(TFormChat& chat, const std::string& line) { return Contains(chat.MemoChat->GetLines().ToVector(), line); }
  static bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }

  TZqTestHost host;
  TScriptedDialogResponder responder;

 private:
  TDialogResponderScope p_scope;
};
