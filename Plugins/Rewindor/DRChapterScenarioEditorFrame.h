// The chapter page of the host's scenario event editor, and the parameter
// block of the "Rewindor.Chapter" procedure it keeps on the event.
//
// The block, packed little-endian: byte makeChapter (1 makes a chapter),
// int32 size (9 + 2 x lengthOfName, the whole block), int32 lengthOfName
// (UTF-16 code units), then the name in UTF-16LE without a terminator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

class DRChapterListClass;
struct IZqEvent;

inline constexpr const char* DR_CHAPTER_PROCEDURE = "Rewindor.Chapter";

struct DRChapterScenarioDataType {
  static constexpr int32_t HEADER_SIZE = 9;

  bool makeChapter = false;
  int32_t size = 0;
  int32_t lengthOfName = 0;
  std::string chapterName;  // UTF-8 here; UTF-16LE in the block

  void Initialise() { *this = {}; }
  void Assign(const DRChapterScenarioDataType& aOther) {
    makeChapter = aOther.makeChapter;
    chapterName = aOther.chapterName;
  }
  void MakeSize();
  // The packed block, its size set first.
  std::vector<uint8_t> SaveToPointer();
  // Reads a block of aSize bytes. A block shorter than its header, or whose
  // size field or name length disagree with aSize, is refused: false, and
  // the data stay as they were.
  bool RestoreFromPointer(const void* aData, int aSize);
};

class TFrameDRChapterScenarioEditor : public TFrame {
 public:
  explicit TFrameDRChapterScenarioEditor(TComponent* aOwner);
  void AfterConstruction() override;

  // Shows the event's chapter procedure (the first of that name).
  void DoShow(IZqEvent* aEvent, DRChapterListClass* aChapterList);
  void DoClose() { p_Event = nullptr; }

  void CheckMakeChapterClick(TObject* aSender);
  void EditChapterNameExit(TObject* aSender);

  const DRChapterScenarioDataType& Data() const { return p_Data; }

  TCheckBox* CheckMakeChapter;
  TLabel* LabelChapterName;
  TEdit* EditChapterName;

 private:
  void RegistProcedureToEvent();
  void EnableNameControls();
  void AttachEvents();
  void DetachEvents();

  DRChapterScenarioDataType p_Data;
  IZqEvent* p_Event = nullptr;
  DRChapterListClass* p_ChapterList = nullptr;
  std::string p_UniqueNameMessage;
};
