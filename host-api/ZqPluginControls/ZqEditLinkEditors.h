// The controls inside the cell editors: the control a link shows, taking
// Enter, Esc, the first typed key and the focus leaving as the link wants.
// Private to the package's edit links.
#pragma once

#include "ZqPluginControls/VirtualTrees.h"

template <class TBase>
class TZqLinkEditor : public TBase {
 public:
  explicit TZqLinkEditor(TZqCustomEditLink* link) : TBase(nullptr), p_link(link) {}

 protected:
  void KeyDown(uint16_t& key, TShiftState shift) override {
    p_link->EditorKey(key);
    if (key) TBase::KeyDown(key, shift);
  }
  void KeyPress(char& key) override {
    if (p_link->TakeFirstKey() && (static_cast<unsigned char>(key) >= ' ' || key == '\b')) {
      this->SetText("");
      if (key == '\b') return;
    }
    TBase::KeyPress(key);
  }
  // Any change after the editing began (typing, a pick) means the text
  // shown first is no longer wholly selected.
  void TextChanged() override {
    TBase::TextChanged();
    p_link->TakeFirstKey();
  }
  void DoExit() override {
    TBase::DoExit();
    p_link->EditorExit();
  }
  bool WantsReturn() const override { return true; }

  TZqCustomEditLink* Link() const { return p_link; }

 private:
  TZqCustomEditLink* p_link;
};
