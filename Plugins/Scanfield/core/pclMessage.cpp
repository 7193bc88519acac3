/*
 * Collects messages and renders them as text for a dialog or for the clipboard. Both texts open
 * with the same count line and list the messages in their current order, so calling Sort
 * beforehand decides which ones make the shortened dialog list.
 */
#include "core/pclMessage.h"

#include <algorithm>

#include "core/CPPPluginResIDs.h"
#include "core/PointCloudUtils.h"

namespace {
constexpr const char* kLineBreak = "\r\n";
}

std::string pclFormatCount(const std::string& aFormat, int aCount) {
  size_t at = aFormat.find("%d");
  if (at == std::string::npos) return aFormat;
  // Skips the two characters of "%d" and replaces only the first one found.
  return aFormat.substr(0, at) + std::to_string(aCount) + aFormat.substr(at + 2);
}

std::string pclMessageCountText(int aCount) {
  if (aCount == 1) return pclFormatCount(pclTextOr(3004, "There is %d message."), aCount);
  return pclFormatCount(pclTextOr(3000, "There are %d messages."), aCount);
}

void pclMessageClass::Add(pclMsgDlgType aType, const std::string& aMsg) {
  // The index is taken before the push, so the first message gets 1, and numbering restarts after
  // Clear.
  p_Nodes.push_back(pclMessageNodeType{aType, NumberOfMsgs() + 1, aMsg});
}

const pclMessageNodeType& pclMessageClass::Node(int i) const {
  if (i < 1 || i > NumberOfMsgs()) throw pclListIndexError();
  return p_Nodes[static_cast<size_t>(i - 1)];
}

pclMsgDlgType pclMessageClass::GetTyp(int i) const { return Node(i).Typ; }

const std::string& pclMessageClass::GetMsg(int i) const { return Node(i).Msg; }

void pclMessageClass::Sort() {
  std::sort(p_Nodes.begin(), p_Nodes.end(), [](const auto& a, const auto& b) {
    if (a.Typ != b.Typ) return a.Typ < b.Typ;
    // Indexes are unique within the list, so equal types keep their order of addition even though
    // std::sort is not stable.
    return a.Idx < b.Idx;
  });
}

std::string pclMessageClass::GetDialogText(const std::string& aConfirmMsg) const {
  std::string text = pclMessageCountText(NumberOfMsgs()) + kLineBreak;
  int shown = std::min(NumberOfMsgs(), MaxShownMessages);
  for (int i = 0; i < shown; ++i) text += kLineBreak + p_Nodes[static_cast<size_t>(i)].Msg;
  // With 12 messages, ten are listed and the line below reports the other 2; with exactly ten this
  // block is skipped.
  if (NumberOfMsgs() > MaxShownMessages) {
    text += kLineBreak + pclFormatCount(CPPPluginRes.GetString(3001), NumberOfMsgs() - MaxShownMessages);
    text += std::string(kLineBreak) + kLineBreak + CPPPluginRes.GetString(3002);
    text += kLineBreak + CPPPluginRes.GetString(3003);
  }
  if (!aConfirmMsg.empty()) text += std::string(kLineBreak) + kLineBreak + aConfirmMsg;
  return text;
}

std::string pclMessageClass::GetClipboardText() const {
  std::string text = pclMessageCountText(NumberOfMsgs()) + kLineBreak;
  for (const pclMessageNodeType& node : p_Nodes) text += kLineBreak + node.Msg;
  return text;
}
