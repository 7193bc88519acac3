// Lists of strings with an object each: the items of list controls, the
// lines of memos, name=value settings, comma and delimited text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Vcl/Classes.h"

class ZQ_API EStringListError : public EZqError {
 public:
  using EZqError::EZqError;
};
// A file that cannot be opened for reading or created for writing.
class ZQ_API EFOpenError : public EZqError {
 public:
  using EZqError::EZqError;
};
class ZQ_API EFCreateError : public EZqError {
 public:
  using EZqError::EZqError;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// How a text file is encoded: the ANSI code page (the system's default),
// UTF-8 or UTF-16 little-endian.
enum TTextEncoding { teAnsi, teUtf8, teUtf16LE };

// What changed in a list, for the controls that keep state per item.
enum TListChange { lcAdded, lcDeleted, lcCleared, lcChanged, lcReordered };

class ZQ_API TStrings : public TObject {
 public:
  TStrings() = default;

  int GetCount() const { return static_cast<int>(p_items.size()); }
  // Index errors raise EStringListError "List index out of bounds (n)".
  const std::string& Get(int index) const;
  const std::string& operator[](int index) const { return Get(index); }
  virtual void Put(int index, const std::string& s);
  TObject* GetObject(int index) const;
  void PutObject(int index, TObject* object);

  virtual int Add(const std::string& s) { return AddObject(s, nullptr); }
  virtual int AddObject(const std::string& s, TObject* object);
  void Append(const std::string& s) { Add(s); }
  void AddStrings(const TStrings& other);
  void Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }
  virtual void InsertObject(int index, const std::string& s, TObject* object);
  virtual void Delete(int index);
  virtual void Clear();
  void Exchange(int index1, int index2);
  void Move(int currentIndex, int newIndex);

  // Comparisons ignore case unless CaseSensitive is set.
  virtual int IndexOf(const std::string& s) const;
  int IndexOfName(const std::string& name) const;
  int IndexOfObject(const TObject* object) const;
  bool GetCaseSensitive() const { return p_caseSensitive; }
  virtual void SetCaseSensitive(bool value) { p_caseSensitive = value; }

  // Lines of the form name=value (separator NameValueSeparator).
  std::string GetName(int index) const;
  std::string GetValue(const std::string& name) const;
  // An empty value deletes the line; a new name is appended.
  void SetValue(const std::string& name, const std::string& value);
  std::string GetValueFromIndex(int index) const;
  void SetValueFromIndex(int index, const std::string& value);
  char GetNameValueSeparator() const { return p_nameValueSeparator; }
  void SetNameValueSeparator(char c) { p_nameValueSeparator = c; }

  // Every line followed by LineBreak ("\r\n"); setting splits at CR LF,
  // LF or CR, a final line break making no empty line.
  std::string GetText() const;
  void SetText(const std::string& text);
  const std::string& GetLineBreak() const { return p_lineBreak; }
  void SetLineBreak(const std::string& lineBreak) { p_lineBreak = lineBreak; }

  // Comma text: items separated by commas (or blanks when not quoted);
  // items holding blanks, commas or quotes are quoted with '"'.
  std::string GetCommaText() const;
  void SetCommaText(const std::string& text);
  // The same with Delimiter and QuoteChar; with StrictDelimiter only the
  // delimiter separates and blanks are kept.
  std::string GetDelimitedText() const;
  void SetDelimitedText(const std::string& text);
  char GetDelimiter() const { return p_delimiter; }
  void SetDelimiter(char c) { p_delimiter = c; }
  char GetQuoteChar() const { return p_quoteChar; }
  void SetQuoteChar(char c) { p_quoteChar = c; }
  bool GetStrictDelimiter() const { return p_strictDelimiter; }
  void SetStrictDelimiter(bool value) { p_strictDelimiter = value; }

  // A byte-order mark (UTF-8, UTF-16 LE or BE) tells the encoding; without
  // one the file is in `encoding`. Writing UTF-8 or UTF-16 puts the mark
  // first. Raises EFOpenError / EFCreateError naming the file.
  void LoadFromFile(const std::string& fileName, TTextEncoding encoding = teAnsi);
  void SaveToFile(const std::string& fileName, TTextEncoding encoding = teAnsi) const;

  // Strings, objects and the text settings.
  virtual void Assign(const TStrings& source);
  bool Equals(const TStrings& other) const;
  std::vector<std::string> ToVector() const;

  // OnChanging and OnChange are held back while updating; the last
  // EndUpdate raises OnChange once.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return p_updateCount > 0; }
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  struct TItem {
    std::string s;
    TObject* object = nullptr;
  };
  std::vector<TItem> p_items;

  void CheckIndex(int index) const;
  int Compare(const std::string& a, const std::string& b) const;
  void Changing();
  void Changed();
  // After the items changed; controls keep their per-item state with it.
  virtual void ListChanged(TListChange change, int index);
  // After OnChange: once per change, or once at the last EndUpdate.
  virtual void AfterChange() {}
  // Before an item's object is dropped (deleted or cleared).
  virtual void ReleaseObject(TObject*) {}

 private:
  std::string p_lineBreak = "\r\n";
  char p_nameValueSeparator = '=';
  char p_delimiter = ',';
  char p_quoteChar = '"';
  bool p_strictDelimiter = false;
  bool p_caseSensitive = false;
  int p_updateCount = 0;

  std::string DelimitedText(char delimiter, char quote, bool strict) const;
  void SetDelimitedText(const std::string& text, char delimiter, char quote, bool strict);
};

using TStringsCompare = std::function<int(const TStrings& list, int index1, int index2)>;

class ZQ_API TStringList : public TStrings {
 public:
  TStringList() = default;
  ~TStringList() override;

  // A sorted list keeps its order on Add; Insert and Put raise
  // EStringListError "Operation not allowed on sorted list".
  bool GetSorted() const { return p_sorted; }
  void SetSorted(bool value);
  TDuplicates GetDuplicates() const { return p_duplicates; }
  void SetDuplicates(TDuplicates value) { p_duplicates = value; }
  // The list frees the objects of deleted items and its own at the end.
  bool GetOwnsObjects() const { return p_ownsObjects; }
  void SetOwnsObjects(bool value) { p_ownsObjects = value; }

  void Sort();
  void CustomSort(const TStringsCompare& compare);
  // Sorted lists only: the index of s, or where it would go.
  bool Find(const std::string& s, int& index) const;

  void Put(int index, const std::string& s) override;
  int AddObject(const std::string& s, TObject* object) override;
  void InsertObject(int index, const std::string& s, TObject* object) override;
  int IndexOf(const std::string& s) const override;
  void SetCaseSensitive(bool value) override;

 protected:
  void ReleaseObject(TObject* object) override;

 private:
  bool p_sorted = false;
  bool p_ownsObjects = false;
  TDuplicates p_duplicates = dupIgnore;
};
