/*
 * Edits the chapter setting of one event and keeps it as a binary block in a procedure on that
 * event. DoShow reads the block into p_Data and fills the controls; the click and exit handlers
 * then change p_Data and call RegistProcedureToEvent, which writes the block back and updates the
 * chapter list. SaveToPointer and RestoreFromPointer mirror one another, so a field moved in one
 * must move in the other.
 */
#include "DRChapterScenarioEditorFrame.h"

#include "DRRecordedSections.h"
#include "RewindorResIDs.h"
#include "Vcl/Dialogs.h"
#include "ZqCore/ZqEncoding.h"
#include "ZqPluginBase/ZqLittleEndian.h"
#include "ZqPluginCore/ZqScenario.h"

void DRChapterScenarioDataType::MakeSize() {
  // The length counts UTF-16 units, not UTF-8 bytes: "Café" takes 5 bytes in chapterName but 4
  // units here, so size becomes 9 + 2 * 4 = 17.
  lengthOfName = static_cast<int32_t>(Utf8ToUtf16(chapterName).size());
  size = HEADER_SIZE + 2 * lengthOfName;
}

std::vector<uint8_t> DRChapterScenarioDataType::SaveToPointer() {
  MakeSize();
  uint8_t header[HEADER_SIZE] = {static_cast<uint8_t>(makeChapter ? 1 : 0)};
  ZqPutLE<int32_t>(header + 1, size);
  ZqPutLE<int32_t>(header + 5, lengthOfName);
  std::vector<uint8_t> block(header, header + HEADER_SIZE);
  for (char16_t unit : Utf8ToUtf16(chapterName)) {
    uint8_t bytes[2];
    ZqPutLE<uint16_t>(bytes, unit);
    block.insert(block.end(), bytes, bytes + 2);
  }
  return block;
}

bool DRChapterScenarioDataType::RestoreFromPointer(const void* aData, int aSize) {
  if (!aData || aSize < HEADER_SIZE) return false;
  const auto* bytes = static_cast<const uint8_t*>(aData);
  const int32_t blockSize = ZqGetLE<int32_t>(bytes + 1);
  const int32_t length = ZqGetLE<int32_t>(bytes + 5);
  // The length is checked before it is doubled, so no sum can overflow.
  if (blockSize != aSize || length < 0 || length > (aSize - HEADER_SIZE) / 2 ||
      HEADER_SIZE + 2 * length != aSize)
    return false;
  std::u16string name(static_cast<size_t>(length), u'\0');
  for (int32_t i = 0; i < length; ++i) name[static_cast<size_t>(i)] = ZqGetLE<uint16_t>(bytes + HEADER_SIZE + 2 * i);
  // Nothing is stored until the checks above have passed. A flag byte other than 1 reads as no
  // chapter.
  makeChapter = bytes[0] == 1;
  size = blockSize;
  lengthOfName = length;
  chapterName = Utf16ToUtf8(name);
  return true;
}

TFrameDRChapterScenarioEditor::TFrameDRChapterScenarioEditor(TComponent* aOwner) : TFrame(aOwner) {
  SetName("FrameDRChapterScenarioEditor");
  SetBounds(0, 0, 320, 240);
  CheckMakeChapter = CreateControl<TCheckBox>(this, this, "CheckMakeChapter", 8, 8, 200, 17);
  CheckMakeChapter->SetCaption("Make Chapter");
  LabelChapterName = CreateControl<TLabel>(this, this, "LabelChapterName", 19, 36, 40, 13);
  LabelChapterName->SetCaption("Name :");
  EditChapterName = CreateControl<TEdit>(this, this, "EditChapterName", 65, 33, 200, 21);
  AttachEvents();
}

void TFrameDRChapterScenarioEditor::AfterConstruction() {
  TFrame::AfterConstruction();
  CheckMakeChapter->SetCaption(RewindorText(39));
  LabelChapterName->SetCaption(RewindorText(40));
  p_UniqueNameMessage = RewindorText(41);
}

void TFrameDRChapterScenarioEditor::AttachEvents() {
  CheckMakeChapter->OnClick = [this](TObject* s) { CheckMakeChapterClick(s); };
  EditChapterName->OnExit = [this](TObject* s) { EditChapterNameExit(s); };
}

void TFrameDRChapterScenarioEditor::DetachEvents() {
  CheckMakeChapter->OnClick = nullptr;
  EditChapterName->OnExit = nullptr;
}

void TFrameDRChapterScenarioEditor::DoShow(IZqEvent* aEvent, DRChapterListClass* aChapterList) {
  p_Data.Initialise();
  p_Event = aEvent;
  p_ChapterList = aChapterList;
  // In the VCL, SetChecked can fire OnClick; with the handlers still attached, filling the page
  // could write to the event it is only showing.
  DetachEvents();
  if (p_Event) {
    TZqEventProcedure procedure;
    for (int i = 0; i < p_Event->GetProcedureCount(); ++i)
      if (p_Event->GetProcedure(i, procedure) && procedure.Name == DR_CHAPTER_PROCEDURE) {
        // The result is not needed: a refused block leaves the values Initialise set, so the page
        // shows an unticked box and an empty name.
        p_Data.RestoreFromPointer(procedure.Data.data(), procedure.Size());
        break;
      }
  }
  CheckMakeChapter->SetChecked(p_Data.makeChapter);
  EditChapterName->SetText(p_Data.chapterName);
  EnableNameControls();
  AttachEvents();
}

void TFrameDRChapterScenarioEditor::EnableNameControls() {
  LabelChapterName->SetEnabled(p_Data.makeChapter);
  EditChapterName->SetEnabled(p_Data.makeChapter);
}

void TFrameDRChapterScenarioEditor::CheckMakeChapterClick(TObject*) {
  p_Data.makeChapter = CheckMakeChapter->GetChecked();
  RegistProcedureToEvent();
  EnableNameControls();
}

void TFrameDRChapterScenarioEditor::EditChapterNameExit(TObject*) {
  const std::string text = EditChapterName->GetText();
  // An unchanged name leaves here, because it may already be in the list and would then fail the
  // uniqueness test against itself.
  if (text == p_Data.chapterName) return;
  if (!p_ChapterList || p_ChapterList->IsUniqueName(text)) {
    p_Data.chapterName = text;
    RegistProcedureToEvent();
    return;
  }
  std::string message = p_UniqueNameMessage;
  if (size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, text);
  ShowMessage(message);
  // Back to the last accepted name, so that the field and p_Data agree again.
  EditChapterName->SetText(p_Data.chapterName);
}

void TFrameDRChapterScenarioEditor::RegistProcedureToEvent() {
  if (p_Event) {
    // Removed before it is added, so that repeated edits replace the block instead of piling up.
    // An unticked box still writes a block, with flag 0, which keeps the name for later.
    p_Event->RemoveProcedure(DR_CHAPTER_PROCEDURE);
    const std::vector<uint8_t> block = p_Data.SaveToPointer();
    p_Event->AddProcedure(DR_CHAPTER_PROCEDURE, block.data(), static_cast<int>(block.size()));
  }
  if (!p_ChapterList) return;
  if (p_Data.makeChapter) {
    if (p_ChapterList->IsUniqueName(EditChapterName->GetText())) p_ChapterList->AddChapterName(p_Data.chapterName);
  } else {
    p_ChapterList->RemoveChapter(p_Data.chapterName);
  }
}
