/*
 * Implements string lists whose items pair a text with an object pointer, plus a variant that can
 * stay sorted and own its objects. The edits that change items check their arguments, call
 * Changing, alter p_items, report the kind of change through ListChanged where positions or texts
 * are affected, and end with Changed. Bulk operations such as SetText, SetDelimitedText and Assign
 * wrap many small edits in BeginUpdate and EndUpdate, so listeners hear of them once. They add
 * items through the virtual Add or AddObject, which lets a sorted list place each one and apply
 * its duplicate rule. File loading and saving convert encodings around SetText and GetText.
 */
#include "Vcl/Strings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>

#include "ZqCore/ZqStreams.h"
#include "Vcl/VclText.h"
#include "ZqCore/ZqCommaText.h"
#include "ZqCore/ZqEncoding.h"

// ---------------------------------------------------------------- TStrings

void TStrings::CheckIndex(int index) const {
  if (index < 0 || index >= GetCount())
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Yields -1, 0 or 1 when case matters; otherwise the result comes from CompareText, of which
// callers use only the sign or zero. Searching, name lookup and sorting all go through here, so
// they agree on which strings are equal.
int TStrings::Compare(const std::string& a, const std::string& b) const {
  if (p_caseSensitive) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  return VclText::CompareText(a, b);
}

void TStrings::Changing() {
  if (p_updateCount == 0 && OnChanging) OnChanging(this);
}

// Inside an update nothing is raised; the EndUpdate that brings the count back to zero calls this
// again. OnChange runs before AfterChange.
void TStrings::Changed() {
  if (p_updateCount > 0) return;
  if (OnChange) OnChange(this);
  AfterChange();
}

// Unlike OnChange, this hook is called for each edit even during an update, so per-item state in
// an override can follow the items step by step.
void TStrings::ListChanged(TListChange, int) {}

void TStrings::BeginUpdate() {
  // The event is raised after the count has gone up, so edits made inside the handler are already
  // part of the update. Nested calls find a count above zero and stay silent.
  if (p_updateCount++ == 0 && OnChanging) OnChanging(this);
}

void TStrings::EndUpdate() {
  ZQ_ASSERT(p_updateCount > 0);
  // Only the outermost call reports, and it does so even if no item was touched since BeginUpdate.
  if (--p_updateCount == 0) Changed();
}

const std::string& TStrings::Get(int index) const {
  CheckIndex(index);
  return p_items[static_cast<size_t>(index)].s;
}

void TStrings::Put(int index, const std::string& s) {
  CheckIndex(index);
  Changing();
  p_items[static_cast<size_t>(index)].s = s;
  ListChanged(lcChanged, index);
  Changed();
}

TObject* TStrings::GetObject(int index) const {
  CheckIndex(index);
  return p_items[static_cast<size_t>(index)].object;
}

// Text and positions stay as they are, so ListChanged is not called, and a sorted list accepts
// this because its order depends on the strings alone.
void TStrings::PutObject(int index, TObject* object) {
  CheckIndex(index);
  Changing();
  p_items[static_cast<size_t>(index)].object = object;
  Changed();
}

int TStrings::AddObject(const std::string& s, TObject* object) {
  int index = GetCount();
  // The qualified call bypasses the virtual InsertObject, whose override in TStringList adds a
  // check for sorted lists.
  TStrings::InsertObject(index, s, object);
  return index;
}

void TStrings::AddStrings(const TStrings& other) {
  BeginUpdate();
  // Iterates over a copy, so a list can be added to itself without the loop running over a vector
  // that grows beneath it.
  for (const TItem& item : std::vector<TItem>(other.p_items)) AddObject(item.s, item.object);
  EndUpdate();
}

void TStrings::InsertObject(int index, const std::string& s, TObject* object) {
  // An index equal to the count is valid here and appends, which is why CheckIndex is not used.
  if (index < 0 || index > GetCount())
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  Changing();
  p_items.insert(p_items.begin() + index, TItem{s, object});
  ListChanged(lcAdded, index);
  Changed();
}

void TStrings::Delete(int index) {
  CheckIndex(index);
  Changing();
  // The pointer is fetched before the erase destroys the item. ListChanged then gets the position
  // the item used to have.
  TObject* object = p_items[static_cast<size_t>(index)].object;
  p_items.erase(p_items.begin() + index);
  ReleaseObject(object);
  ListChanged(lcDeleted, index);
  Changed();
}

void TStrings::Clear() {
  if (p_items.empty()) return;
  Changing();
  std::vector<TItem> old;
  // Swapping first means the list is already empty while the objects are released. Clearing an
  // empty list raises no events at all.
  old.swap(p_items);
  for (const TItem& item : old) ReleaseObject(item.object);
  ListChanged(lcCleared, -1);
  Changed();
}

void TStrings::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(p_items[static_cast<size_t>(index1)], p_items[static_cast<size_t>(index2)]);
  ListChanged(lcReordered, -1);
  Changed();
}

void TStrings::Move(int currentIndex, int newIndex) {
  if (currentIndex == newIndex) return;
  CheckIndex(currentIndex);
  CheckIndex(newIndex);
  Changing();
  TItem item = p_items[static_cast<size_t>(currentIndex)];
  p_items.erase(p_items.begin() + currentIndex);
  // newIndex counts positions after the removal: moving 0 to 2 in a, b, c, d first leaves b, c, d
  // and then gives b, c, a, d.
  p_items.insert(p_items.begin() + newIndex, item);
  ListChanged(lcReordered, -1);
  Changed();
}

int TStrings::IndexOf(const std::string& s) const {
  for (int i = 0; i < GetCount(); ++i)
    if (Compare(p_items[static_cast<size_t>(i)].s, s) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(const std::string& name) const {
  for (int i = 0; i < GetCount(); ++i) {
    const std::string& s = p_items[static_cast<size_t>(i)].s;
    // The first separator splits the line, so "a=b=c" has the name "a" and the value "b=c". Lines
    // without a separator never match, not even an empty name.
    size_t sep = s.find(p_nameValueSeparator);
    if (sep != std::string::npos && Compare(s.substr(0, sep), name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < GetCount(); ++i)
    if (p_items[static_cast<size_t>(i)].object == object) return i;
  return -1;
}

std::string TStrings::GetName(int index) const {
  const std::string& s = Get(index);
  size_t sep = s.find(p_nameValueSeparator);
  return sep == std::string::npos ? std::string() : s.substr(0, sep);
}

std::string TStrings::GetValueFromIndex(int index) const {
  const std::string& s = Get(index);
  size_t sep = s.find(p_nameValueSeparator);
  return sep == std::string::npos ? std::string() : s.substr(sep + 1);
}

void TStrings::SetValueFromIndex(int index, const std::string& value) {
  if (value.empty()) {
    Delete(index);
    return;
  }
  std::string name = GetName(index);
  Put(index, name + p_nameValueSeparator + value);
}

std::string TStrings::GetValue(const std::string& name) const {
  int index = IndexOfName(name);
  return index < 0 ? std::string() : GetValueFromIndex(index);
}

void TStrings::SetValue(const std::string& name, const std::string& value) {
  int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
  } else if (index < 0) {
    Add(name + p_nameValueSeparator + value);
  } else {
    Put(index, name + p_nameValueSeparator + value);
  }
}

std::string TStrings::GetText() const {
  std::string text;
  for (const TItem& item : p_items) text += item.s + p_lineBreak;
  return text;
}

void TStrings::SetText(const std::string& text) {
  BeginUpdate();
  Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      Add(text.substr(start));
      break;
    }
    Add(text.substr(start, end - start));
    // CR LF is skipped as one break, a lone CR or LF as one character. "a\r\n\nb" gives "a", ""
    // and "b": the first break moves start from 1 to 3, and the LF found there yields the empty
    // line.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  EndUpdate();
}

std::string TStrings::DelimitedText(char delimiter, char quote, bool strict) const {
  std::vector<std::string> items;
  items.reserve(p_items.size());
  for (const TItem& item : p_items) items.push_back(item.s);
  return ZqJoinDelimitedText(items, delimiter, quote, strict);
}

void TStrings::SetDelimitedText(const std::string& text, char delimiter, char quote, bool strict) {
  BeginUpdate();
  Clear();
  for (std::string& item : ZqSplitDelimitedText(text, delimiter, quote, strict)) Add(item);
  EndUpdate();
}

std::string TStrings::GetCommaText() const { return DelimitedText(',', '"', false); }
void TStrings::SetCommaText(const std::string& text) { SetDelimitedText(text, ',', '"', false); }
std::string TStrings::GetDelimitedText() const {
  return DelimitedText(p_delimiter, p_quoteChar, p_strictDelimiter);
}
void TStrings::SetDelimitedText(const std::string& text) {
  SetDelimitedText(text, p_delimiter, p_quoteChar, p_strictDelimiter);
}

namespace {

// Joins byte pairs into UTF-16 units from `start` on; an odd last byte is dropped. The bytes 41 00
// give 0x0041 in little-endian order. The casts to unsigned char keep bytes from 0x80 up from
// being sign-extended into the other half.
std::u16string Utf16Units(const std::string& bytes, size_t start, bool bigEndian) {
  std::u16string units;
  units.reserve((bytes.size() - start) / 2);
  for (size_t i = start; i + 1 < bytes.size(); i += 2) {
    auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0)));
  }
  return units;
}

}  // namespace

void TStrings::LoadFromFile(const std::string& fileName, TTextEncoding encoding) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in)
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  std::string bytes = ZqReadRest(in);
  // Comparing from position 0 is valid for files shorter than the mark too; they simply do not
  // match. A mark found takes precedence over `encoding` and is cut off, so it does not end up in
  // the first line.
  auto starts = [&](const char* bom, size_t n) { return bytes.compare(0, n, bom, n) == 0; };
  std::string text;
  if (starts("\xEF\xBB\xBF", 3))
    text = bytes.substr(3);
  else if (starts("\xFF\xFE", 2))
    text = Utf16ToUtf8(Utf16Units(bytes, 2, false));
  else if (starts("\xFE\xFF", 2))
    text = Utf16ToUtf8(Utf16Units(bytes, 2, true));
  else if (encoding == teUtf16LE)
    text = Utf16ToUtf8(Utf16Units(bytes, 0, false));
  else if (encoding == teUtf8)
    text = bytes;
  else
    text = AnsiToUtf8(bytes);
  SetText(text);
}

void TStrings::SaveToFile(const std::string& fileName, TTextEncoding encoding) const {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out)
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  std::string text = GetText();
  switch (encoding) {
    case teAnsi:
      out << Utf8ToAnsi(text);
      break;
    case teUtf8:
      out << "\xEF\xBB\xBF" << text;
      break;
    case teUtf16LE: {
      out << "\xFF\xFE";
      // Low byte first, matching the mark: U+20AC is written as AC 20.
      for (char16_t u : Utf8ToUtf16(text)) out.put(static_cast<char>(u & 0xFF)).put(static_cast<char>(u >> 8));
      break;
    }
  }
  // Flushing here brings out errors of buffered writes while they can still be raised; the
  // stream's destructor would not report them.
  if (!out.flush())
    throw EFCreateError("Cannot write file \"" + fileName + "\". " + std::strerror(errno));
}

void TStrings::Assign(const TStrings& source) {
  // Without this check, Clear would empty the source before it is copied.
  if (&source == this) return;
  BeginUpdate();
  Clear();
  p_lineBreak = source.p_lineBreak;
  p_nameValueSeparator = source.p_nameValueSeparator;
  p_delimiter = source.p_delimiter;
  p_quoteChar = source.p_quoteChar;
  p_strictDelimiter = source.p_strictDelimiter;
  AddStrings(source);
  EndUpdate();
}

bool TStrings::Equals(const TStrings& other) const {
  if (GetCount() != other.GetCount()) return false;
  // Compares the exact strings, whatever the case setting, and ignores objects and text settings.
  for (size_t i = 0; i < p_items.size(); ++i)
    if (p_items[i].s != other.p_items[i].s) return false;
  return true;
}

std::vector<std::string> TStrings::ToVector() const {
  std::vector<std::string> out;
  out.reserve(p_items.size());
  for (const TItem& item : p_items) out.push_back(item.s);
  return out;
}

// ---------------------------------------------------------------- TStringList

TStringList::~TStringList() {
  if (p_ownsObjects)
    for (const TItem& item : p_items) TObjectFree{}(item.object);
}

void TStringList::ReleaseObject(TObject* object) {
  if (p_ownsObjects) TObjectFree{}(object);
}

void TStringList::SetSorted(bool value) {
  if (value == p_sorted) return;
  // Sorting comes before the flag is set, so p_sorted becomes true only once the items are in
  // order. Switching it off leaves the order as it is.
  if (value) Sort();
  p_sorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == GetCaseSensitive()) return;
  TStrings::SetCaseSensitive(value);
  // The order depends on Compare, and the binary search in Find needs items ordered by the same
  // rule it compares with.
  if (p_sorted) Sort();
}

void TStringList::Sort() {
  CustomSort([](const TStrings& list, int a, int b) {
    return static_cast<const TStringList&>(list).Compare(list.Get(a), list.Get(b));
  });
}

void TStringList::CustomSort(const TStringsCompare& compare) {
  if (GetCount() < 2) return;
  Changing();
  // Sorts positions rather than items, because the callback takes the list and two indexes and so
  // needs p_items unchanged until the end. For c, a, b the order becomes 1, 2, 0, which then
  // builds a, b, c. Equal items keep their relative order.
  std::vector<int> order(p_items.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<TItem> sorted;
  sorted.reserve(p_items.size());
  for (int i : order) sorted.push_back(p_items[static_cast<size_t>(i)]);
  p_items.swap(sorted);
  ListChanged(lcReordered, -1);
  Changed();
}

bool TStringList::Find(const std::string& s, int& index) const {
  ZQ_ASSERT(p_sorted);
  auto it = std::lower_bound(p_items.begin(), p_items.end(), s,
                             [&](const TItem& item, const std::string& v) {
                               return Compare(item.s, v) < 0;
                             });
  // Set whether or not s is found: the first item not less than s. In a, c a search for b gives 1
  // and false, and AddObject inserts there.
  index = static_cast<int>(it - p_items.begin());
  return it != p_items.end() && Compare(it->s, s) == 0;
}

int TStringList::IndexOf(const std::string& s) const {
  if (!p_sorted) return TStrings::IndexOf(s);
  int index = 0;
  return Find(s, index) ? index : -1;
}

void TStringList::Put(int index, const std::string& s) {
  if (p_sorted) throw EStringListError("Operation not allowed on sorted list");
  TStrings::Put(index, s);
}

void TStringList::InsertObject(int index, const std::string& s, TObject* object) {
  if (p_sorted) throw EStringListError("Operation not allowed on sorted list");
  TStrings::InsertObject(index, s, object);
}

int TStringList::AddObject(const std::string& s, TObject* object) {
  if (!p_sorted) return TStrings::AddObject(s, object);
  int index = 0;
  if (Find(s, index)) {
    // The existing item's index is returned; the list stays unchanged and the passed object is not
    // stored.
    if (p_duplicates == dupIgnore) return index;
    if (p_duplicates == dupError) throw EStringListError("String list does not allow duplicates");
    while (index < GetCount() && Compare(p_items[static_cast<size_t>(index)].s, s) == 0) ++index;
  }
  // The base version is called directly since this class's own InsertObject raises on a sorted
  // list. With dupAccept the new item goes after its equals: adding b to a, b, b, c starts at 1,
  // steps to 3 and inserts before c.
  TStrings::InsertObject(index, s, object);
  return index;
}
