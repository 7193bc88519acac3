// The collector of user messages that long runs hand to their window, which
// shows them in one dialog at their end: the first ten in an information
// message box, all of them on the clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

// The dialog type of a message, in the order Sort uses.
enum class pclMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

struct pclMessageNodeType {
  pclMsgDlgType Typ;
  int32_t Idx;  // 1-based order of addition
  std::string Msg;
};

class pclMessageClass : public TObject {
 public:
  // At most this many messages are listed in the dialog text.
  static constexpr int MaxShownMessages = 10;

  void Add(pclMsgDlgType aType, const std::string& aMsg);
  void Clear() { p_Nodes.clear(); }
  int NumberOfMsgs() const { return static_cast<int>(p_Nodes.size()); }
  // 1-based; pclListIndexError outside 1..NumberOfMsgs.
  pclMsgDlgType GetTyp(int i) const;
  const std::string& GetMsg(int i) const;
  // By dialog type, then by order of addition.
  void Sort();

  // What the message box shows: text 3000 with the count, the first ten
  // messages, past ten text 3001 with the rest and the clipboard hint (texts
  // 3002, 3003), then aConfirmMsg after a blank line when it is given.
  std::string GetDialogText(const std::string& aConfirmMsg) const;
  // Text 3000 with the count, then every message.
  std::string GetClipboardText() const;

 private:
  const pclMessageNodeType& Node(int i) const;
  std::vector<pclMessageNodeType> p_Nodes;
};

// A text of the table with its one "%d" filled in; other text is kept as it
// stands, so a table line cannot break the formatting.
std::string pclFormatCount(const std::string& aFormat, int aCount);
// "There are N messages." (text 3000), or for one its own form (text 3004).
std::string pclMessageCountText(int aCount);
