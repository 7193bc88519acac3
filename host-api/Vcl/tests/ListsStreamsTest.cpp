// Owner-drawn combo boxes and list boxes, and memory streams.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "Vcl/Strings.h"
#include "ZqCore/ZqStreams.h"
#include "ZqPluginControls/ZqCanvas.h"

namespace {

// Owner-drawn lists are painted onto a bitmap canvas, and a handler records every call as a
// TDrawn, so the tests can check which items were asked for, where and in which state. The fixture
// shows a form, List puts a filled combo or list box on it, and PaintTo then drives the handler.
// The drop-down test logs its events into one string to pin their order. The memory stream tests
// stand apart and check positions, sizes and files without a form.
struct TDrawn {
  int index;
  TRect rect;
  TOwnerDrawState state;
};

class OwnerDrawList : public ::testing::Test {
 protected:
  Owned<TForm> form = Create<TForm>(nullptr);
  // Must be declared before canvas, which is constructed from it.
  TBitmap surface{120, 200};
  TZqCanvas canvas{surface};
  std::vector<TDrawn> drawn;

  void SetUp() override {
    form->SetBounds(0, 0, 300, 300);
    form->Show();
  }
  // Makes either control with the same three items, "Sedan" selected. At 60 high with items of 20,
  // exactly three rows show. The style is left to the test, as the handler is only asked in an
  // owner-drawn style.
  template <class T>
  T* List(const char* name) {
    T* c = CreateComponent<T>(form.get());
    c->SetName(name);
    c->SetParent(form.get());
    c->SetBounds(10, 10, 100, 60);
    for (const char* s : {"Nothing", "Sedan", "Truck"}) c->GetItems().Add(s);
    c->SetItemIndex(1);
    c->SetItemHeight(20);
    c->OnDrawItem = [this, c](TWinControl* control, int index, const TRect& rect, TOwnerDrawState state) {
      EXPECT_EQ(control, c);
      // On failure this returns from the handler before the canvas is used, and the missing record
      // then shows up in the count.
      ASSERT_EQ(c->GetCanvas(), &canvas);
      // No colour is set here: the control has to prepare the brush for the item's state before it
      // calls the handler.
      c->GetCanvas()->FillRect(rect);
      drawn.push_back({index, rect, state});
    };
    return c;
  }
  void ExpectThreeRows() {
    ASSERT_EQ(drawn.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(drawn[i].index, i);
      EXPECT_EQ(drawn[i].rect.Top, 20 * i);
      EXPECT_EQ(drawn[i].rect.Bottom, 20 * i + 20);
      EXPECT_EQ(drawn[i].rect.Left, 0);
      EXPECT_EQ(drawn[i].rect.Right, 100);
      EXPECT_EQ(drawn[i].state.Contains(odSelected), i == 1) << i;
    }
    // Y = 30 lies in row 1, from 20 to 40, so the selected item was filled in the highlight
    // colour.
    EXPECT_EQ(canvas.GetPixel(50, 30), ColorToRGB(clHighlight));
    EXPECT_TRUE(canvas.GetTexts().empty());
  }
};

TEST_F(OwnerDrawList, AComboPaintsEachItemThroughItsHandlerOneItemHeightApart) {
  auto* combo = List<TComboBox>("ComboBoxModel1");
  combo->SetStyle(csOwnerDrawFixed);
  combo->PaintTo(canvas);
  ExpectThreeRows();
  // The control has a canvas only while it paints.
  EXPECT_EQ(combo->GetCanvas(), nullptr);
  // The list shows no more than DropDownCount items.
  drawn.clear();
  combo->SetDropDownCount(2);
  combo->PaintTo(canvas);
  EXPECT_EQ(drawn.size(), 2u);
  // An owner-drawn combo is a list: it takes no text of its own.
  combo->SetText("Plane");
  EXPECT_EQ(combo->GetText(), "Sedan");
}

TEST_F(OwnerDrawList, AListBoxPaintsTheItemsItsHeightShows) {
  auto* list = List<TListBox>("ListBoxModels");
  list->SetStyle(lbOwnerDrawFixed);
  list->PaintTo(canvas);
  ExpectThreeRows();
  // Two and a bit rows fit; painting starts at the top item.
  drawn.clear();
  // 41 / 20 leaves room for a third row one pixel high, but from top index 1 only items 1 and 2
  // are left to draw.
  list->SetHeight(41);
  list->SetTopIndex(1);
  list->PaintTo(canvas);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].index, 1);
  EXPECT_EQ(drawn[0].rect.Top, 0);
  EXPECT_EQ(drawn[1].index, 2);
}

TEST_F(OwnerDrawList, ItemsNobodyDrawsArePaintedAsText) {
  auto* list = List<TListBox>("ListBoxPlain");
  list->PaintTo(canvas);  // not owner-drawn: the handler is not asked
  EXPECT_TRUE(drawn.empty());
  ASSERT_EQ(canvas.GetTexts().size(), 3u);
  EXPECT_EQ(canvas.GetTexts()[2].Text, "Truck");
  EXPECT_EQ(canvas.GetTexts()[2].At.Y, 40);
  // Item 1 is the selected one, so its text takes the highlight colour.
  EXPECT_EQ(canvas.GetTexts()[1].Color, clHighlightText);
}

TEST_F(OwnerDrawList, DropDownRaisesOnDropDownOnceBeforeThePick) {
  auto* combo = List<TComboBox>("ComboBoxSelectCommand");
  combo->SetStyle(csDropDownList);
  std::string events;
  // The list is built as it drops down, as windows fill their model lists.
  combo->OnDropDown = [&](TObject*) {
    events += "dropdown;";
    combo->GetItems().Add("Bus");
  };
  combo->OnChange = [&](TObject*) { events += "change " + combo->GetText() + ";"; };
  combo->OnCloseUp = [&](TObject*) { events += "closeup;"; };
  // "Bus" is not in the list yet. The pick succeeds because the box drops down first and
  // OnDropDown adds it.
  combo->SelectItem("Bus");
  EXPECT_EQ(events, "dropdown;change Bus;closeup;");
  EXPECT_FALSE(combo->GetDroppedDown());

  events.clear();
  combo->DropDown();
  combo->DropDown();  // already down
  EXPECT_EQ(events, "dropdown;");
  combo->CloseUp();
  EXPECT_EQ(events, "dropdown;closeup;");

  events.clear();
  // The box drops down before the item is looked up and closes again on failure, without a change
  // event. Each of the two picks therefore logs one pair.
  EXPECT_THROW(combo->SelectItem("Plane"), EControlUnavailable);
  // Each drop down added another "Bus", so the list holds seven items by now and 9 is still out of
  // range.
  EXPECT_THROW(combo->SelectItem(9), EControlUnavailable);
  EXPECT_EQ(events, "dropdown;closeup;dropdown;closeup;");
  combo->SetEnabled(false);
  events.clear();
  // Index 0 exists, so the refusal comes from the disabled state alone.
  EXPECT_THROW(combo->SelectItem(0), EControlUnavailable);
  EXPECT_EQ(events, "");  // a disabled box does not drop down
}

// ---------------------------------------------------------------- streams

std::string Bytes(const TMemoryStream& s) {
  // The cast gives access to Memory and GetSize on a const stream; the bytes are only read.
  TMemoryStream& m = const_cast<TMemoryStream&>(s);
  return std::string(reinterpret_cast<const char*>(m.Memory()), static_cast<size_t>(m.GetSize()));
}

TEST(MemoryStream, WrittenSizedAndReadBackAtItsPositions) {
  TMemoryStream stream;
  EXPECT_EQ(stream.Write("0123456789", 10), 10);
  EXPECT_EQ(stream.GetPosition(), 10);
  EXPECT_EQ(stream.GetSize(), 10);
  char buffer[16] = {};
  // Write left the position at the end, where a read would return nothing.
  stream.SetPosition(0);
  EXPECT_EQ(stream.Read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "012");
  EXPECT_EQ(stream.Seek(5, soBeginning), 5);
  EXPECT_EQ(stream.Read(buffer, 16), 5);
  EXPECT_EQ(std::string(buffer, 5), "56789");
  EXPECT_EQ(stream.Read(buffer, 16), 0);  // at its end
  EXPECT_EQ(stream.Seek(-2, soEnd), 8);
  EXPECT_EQ(stream.Seek(1, soCurrent), 9);

  // Growing fills with zeros; shrinking pulls the position back.
  stream.SetSize(12);
  // The length is given because the literal holds zero bytes, at which the plain constructor would
  // stop.
  EXPECT_EQ(Bytes(stream), std::string("0123456789\0\0", 12));
  stream.SetSize(4);
  EXPECT_EQ(stream.GetPosition(), 4);
  // Writing past the end fills the gap.
  stream.Seek(6, soBeginning);
  // The size is 4 and the position 6, so bytes 4 and 5 become zeros and the stream grows to 7.
  stream.Write("x", 1);
  EXPECT_EQ(Bytes(stream), std::string("0123\0\0x", 7));
  EXPECT_THROW(stream.Seek(-1, soBeginning), EStreamError);
  EXPECT_THROW(stream.SetSize(-1), EStreamError);
  // The refused calls above did not move the position from where the write left it.
  EXPECT_EQ(stream.GetPosition(), 7);
  stream.Clear();
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetPosition(), 0);
}

TEST(MemoryStream, SavedAndLoadedByteForByte) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tv-memorystream-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "block.bin").string();
  TMemoryStream stream;
  std::string all;
  // Every byte value occurs once, so a text-mode conversion or a stop at a zero byte would show.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  stream.Write(all.data(), static_cast<int64_t>(all.size()));
  stream.SetPosition(17);  // the whole stream is saved whatever the position
  stream.SaveToFile(file);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(ZqReadRest(in), all);

  TMemoryStream loaded;
  // Old content that the load has to replace, not extend.
  loaded.Write("old", 3);
  loaded.LoadFromFile(file);
  EXPECT_EQ(Bytes(loaded), all);
  EXPECT_EQ(loaded.GetPosition(), 0);
  // A file that cannot be read leaves what the stream held.
  EXPECT_THROW(loaded.LoadFromFile((folder / "missing.bin").string()), EFOpenError);
  // A folder exists but is no readable file; it must raise the same error as a missing one.
  EXPECT_THROW(loaded.LoadFromFile(folder.string()), EFOpenError);
  EXPECT_EQ(Bytes(loaded), all);
  std::filesystem::remove_all(folder);
}

}  // namespace
