/*
 * Carries out the part of a load that all readers share, between a concrete reader and its target.
 * LoadFromFile runs the derived DoLoadFromFile and hands over the results last, so an exception on
 * the way leaves the target without them. CreateInstance must come before points are added,
 * because it zeroes the count; the adding methods pass records to the target first and count them
 * afterwards. The registry keeps class references in one list made on first use.
 */
#include "io/pclCustomPCLReader.h"

#include <algorithm>
#include <thread>

#include "Korvan/ZqProgressDlg.h"

pclCustomPCLReaderClass::pclCustomPCLReaderClass(pclPCLReaderTargetClass* aPCLProxy)
    : p_PCLProxy(aPCLProxy) {
  ZQ_ASSERT(aPCLProxy != nullptr);
}

void pclCustomPCLReaderClass::AfterConstruction() {
  TObject::AfterConstruction();
  // GetOptionClass is virtual, so it is asked here and not in the constructor, where the base
  // version would answer and no options object would be made.
  if (pclPCLReaderOptionClassReference optionClass = GetOptionClass()) p_Option = optionClass->Create();
  p_Volume = Create<ZqBoundingVolumeCalculatorClass>();
  p_LawVolume = Create<ZqBoundingVolumeCalculatorClass>();
}

void pclCustomPCLReaderClass::LoadFromFile(const std::string& aFilename) {
  p_Complete = true;
  DoLoadFromFile(aFilename);
  p_PCLProxy->AssignReaderResults(*this);
}

void pclCustomPCLReaderClass::SetProgress(TZqProgressDlg* aProgress) {
  if (p_Progress != aProgress) p_Progress = aProgress;
}

pclCustomPointsClass* pclCustomPCLReaderClass::CreateInstance(const TDoubleVolume& aVolume) {
  pclCustomPointsClass* store = p_PCLProxy->CreateInstance(aVolume);
  p_PointCount = 0;
  return store;
}

void pclCustomPCLReaderClass::AddPoint(const pclPointDataType& aRecord) {
  p_PCLProxy->AddPoint(aRecord);
  ++p_PointCount;
}

void pclCustomPCLReaderClass::AddPoints(pclPointRecordsClass aRecords) {
  // Taken before the move, after which aRecords may no longer hold its records.
  const uint64_t count = aRecords.Count();
  p_PCLProxy->AddPoints(std::move(aRecords), LoadThreads());
  p_PointCount += static_cast<int32_t>(count);
}

bool pclCustomPCLReaderClass::AddPointsFrom(uint64_t aCount, pclRecordSourceClass& aSource) {
  // On false the count stays as it was.
  if (!p_PCLProxy->AddPointsFrom(aCount, aSource, LoadThreads())) return false;
  p_PointCount += static_cast<int32_t>(aCount);
  return true;
}

int pclCustomPCLReaderClass::LoadThreads() const {
  if (p_LoadThreads > 0) return p_LoadThreads;
  // hardware_concurrency may return 0 when the number is unknown; a load then gets one thread.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void pclPCLReaderTargetClass::AddPoints(pclPointRecordsClass aRecords, int) {
  aRecords.Drain([this](const pclPointDataType& aRecord) { AddPoint(aRecord); });
}

void pclCustomPCLReaderClass::DoProgress(double aPercent) {
  if (p_Progress) p_Progress->Progress(aPercent);
}

bool pclThinningSelects(const pclFileFormatDataType& aFormat, int64_t n) {
  if (!aFormat.ThinningOutEnabled) return true;
  // Widened, so that no count can make the step zero or overflow.
  int64_t step = static_cast<int64_t>(aFormat.ThinningOutCount) + 1;
  // With a ThinningOutCount of 2 the step is 3 and records 1, 4 and 7 pass. A count of 0 gives
  // step 1 and -1 gives step 0; step is tested first, so both select nothing and nothing is
  // divided by zero.
  return step > 1 && n % step == 1;
}

// ---------------------------------------------------------------- registry

namespace {

Owned<pclPCLReaderRegistryClass>& RegistryInstance() {
  // A local static, so readers registering from static initialisers in other units find it
  // whatever the initialisation order.
  static Owned<pclPCLReaderRegistryClass> instance;
  return instance;
}

}  // namespace

pclPCLReaderRegistryClass::pclPCLReaderRegistryClass() {
  throw EZqError("Invalid operation. It is singleton design.");
}

pclPCLReaderRegistryClass& pclPCLReaderRegistryClass::GetSingleInstance() {
  Owned<pclPCLReaderRegistryClass>& instance = RegistryInstance();
  if (!instance) instance.reset(new pclPCLReaderRegistryClass(SingletonTag{}));
  return *instance;
}

void pclPCLReaderRegistryClass::FreeSingleInstance() { RegistryInstance().reset(); }

void pclPCLReaderRegistryClass::RegisterClass(pclPCLReaderClassReference aClass) {
  ZQ_ASSERT(aClass != nullptr);
  if (Find(aClass->Name)) throw EZqError("Already register " + aClass->Name + ".");
  p_Classes.push_back({static_cast<uint32_t>(p_Classes.size() + 1), aClass->Name, aClass});
}

void pclPCLReaderRegistryClass::DerigisterClass(pclPCLReaderClassReference aClass) {
  if (!aClass) return;
  auto at = std::find_if(p_Classes.begin(), p_Classes.end(),
                         [&](const ClassInfoType& c) { return c.Name == aClass->Name; });
  if (at != p_Classes.end()) p_Classes.erase(at);
}

pclPCLReaderClassReference pclPCLReaderRegistryClass::Find(std::string_view aClassName) const {
  for (const ClassInfoType& c : p_Classes)
    if (c.Name == aClassName) return c.Ref;
  return nullptr;
}

pclPCLReaderClassReference pclPCLReaderRegistryClass::GetItem(int i) const {
  if (i < 1 || i > GetNumberOfClasses()) throw pclListIndexError("ListIndexError");
  return p_Classes[static_cast<size_t>(i - 1)].Ref;
}
