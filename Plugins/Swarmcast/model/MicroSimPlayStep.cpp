// The play step of one simulation: fixed and picture elements, then moving
// elements with the driven car, collision avoidance and the front-car watch.
#include <algorithm>
#include <cmath>

#include "ZqCore/ZqGeometry.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/MicroSimSimulation.h"
#include "model/MicroSimWindows.h"

namespace {

bool PlayStopped() { return MicroSimPlayer().status == MicroSimPlayerState::Stopped; }

// MoveElements does nothing without these two; MoveTransientElements then still runs its front-car
// watch.
bool HostReady() { return MicroSimPlayer().plugin && ZqOpenProject(); }

double HeightReference() { return theApplicationServices ? theApplicationServices->GetHeightReference() : 0; }

// A scene point in element axes (x, y, H - z), w = 1.
GLPointType FromScene(const TPoint3D& aPoint) {
  return GLPointType{static_cast<float>(aPoint.x), static_cast<float>(aPoint.y),
                     static_cast<float>(HeightReference() - aPoint.z), 1};
}

// The driven car's place, else the 3D view's eye.
GLPointType EyePoint() {
  if (IZqCarInstance* car = HostDrivenCar()) return FromScene(car->GetPosition());
  IZqMainForm* form = theApplicationServices ? theApplicationServices->GetMainForm() : nullptr;
  TZqOpenGL* view = form ? form->GetOpenGL() : nullptr;
  if (!view) return GLPointType{0, 0, 0, 1};
  const GLPointClass& eye = *view->GetCamera()->GetEyePoint();
  return FromScene(TPoint3D{eye.X(), eye.Y(), eye.Z()});
}

bool IsCarModel(const ElementClass& aElement) {
  IZqModelResource* resource = aElement.p_Model ? aElement.p_Model->GetModelResource() : nullptr;
  return resource && IsVehicleKind(resource->GetKind());
}

// The user car's two states from the driven car: where it is and where it
// stands after aDistance along its heading.
void BuildUserCar(MovingElementClass& aUserCar, IZqCarInstance& aCar, double aTime, double aDistance) {
  aUserCar.AssignUserModel(&aCar);
  aUserCar.p_States.TakeAll();
  const double v = aCar.GetSpeedMPS();
  // A standing car would divide by zero, so both states then get the same time. At 20 m/s a
  // distance of 500 puts the second state 25 s later.
  const double when = v == 0 ? 0 : aDistance / v;
  const GLPointType p = FromScene(aCar.GetPosition());
  const GLPointType u = GLPointFrom(aCar.GetDirectionVector());
  // z is subtracted because element z is H - z: a heading that climbs in the scene lowers it.
  const GLPointType ahead{static_cast<float>(p.x + aDistance * u.x), static_cast<float>(p.y + aDistance * u.y),
                          static_cast<float>(p.z - aDistance * u.z), 1};
  aUserCar.p_States.AddState(aTime, "", "", p, u, true);
  aUserCar.p_States.AddState(aTime + when, "", "", ahead, u, true);
  aUserCar.p_LocalTime = aUserCar.p_GlobalTime = aTime;
}

double Distance(const GLPointType& a, const GLPointType& b) { return ZqDistance(a, b); }

}  // namespace

// Scales the last count by 0.2 / aDt, so long steps test fewer cars and short ones more, between
// one and all candidates. With 10 tested before, a step of 0.4 gives 5, and a step of 0.1 gives
// 20, cut to the candidate count. The first step, or one without elapsed time, tests all.
int SimulationClass::TestBudget(int aCandidates, int aPrevTested, double aDt) {
  int budget = aCandidates;
  if (aPrevTested > 0 && aDt > 0)
    budget = std::max(1, std::min(aCandidates, static_cast<int>(std::nearbyint(aPrevTested * 0.2 / aDt))));
  return budget;
}

// Tests a window of the candidates and stores where it ended, so the next step goes on from there.
// With 5 cars, start 4 and budget 3 it tests 4, 0 and 1 and leaves 2 as the next start. Cars
// outside the window keep the collision they had.
void SimulationClass::TestCandidates(const std::vector<MovingElementClass*>& aCandidates,
                                     const std::vector<MovingElementClass*>& aPartners) {
  const int n = static_cast<int>(aCandidates.size());
  if (n == 0) return;
  const int budget = TestBudget(n, p_prevTestedCar, p_dt);
  // The list may have shrunk since the last step, so the stored start is pulled back into it.
  const int start = std::max(0, std::min(p_indiceTestCar, n - 1));
  for (int i = 0; i < budget; ++i) aCandidates[static_cast<size_t>((start + i) % n)]->ClearCollision();
  for (int i = 0; i < budget; ++i) aCandidates[static_cast<size_t>((start + i) % n)]->collide(aPartners);
  p_indiceTestCar = (start + budget) % n;
  p_prevTestedCar = budget;
}

// Skips the moving elements, which MoveTransientElements handles. Stop is checked before each
// element, and leaving on it keeps the information window as it is.
void SimulationClass::MoveElements(double aTime) {
  if (!HostReady()) return;
  bool pictureShown = false;
  for (const auto& owned : p_Elements->elementlist) {
    if (PlayStopped()) return;
    ElementClass& e = *owned;
    if (dynamic_cast<MovingElementClass*>(&e)) continue;
    if (aTime < p_Duration) e.UpdatePositionForDrawing(aTime, p_Zone, p_AtGroundLevel, IsPlaying);
    if (auto* picture = dynamic_cast<ImageElementClass*>(&e)) {
      if (!picture->p_Current3DState.p_Valid) continue;
      if (TBitmap* image = picture->GetImage()) {
        MicroSimWindows().SetInformationBitmap(image);
        MicroSimWindows().ShowInformationWindow();
        pictureShown = true;
      }
    } else if (aTime < p_Duration) {
      if (!e.p_Model) {
        if (e.p_Current3DState.p_Valid && e.IsInDrawingZone(p_Zone)) p_NumberOfFixedAssociated += e.PickNewInstance();
      } else {
        e.Move(aTime);
      }
    }
  }
  // Decided after the whole loop, as one valid picture is enough to keep the window open.
  if (!pictureShown && MicroSimWindows().IsInformationWindowVisible()) MicroSimWindows().CloseInformationWindow();
}

// Works in a fixed order: forecasts, collision tests, DoAction, then positions, and last the
// front-car watch. Leaving early on a stop skips the two assignments at the end, so a pending
// p_TransParamChanged and the old time stay for the next step.
void SimulationClass::MoveTransientElements(double aTime) {
  p_dt = std::abs(aTime - p_lastCalculationTime);
  if (HostReady()) {
    const MicroSimPlayerState& player = MicroSimPlayer();
    const bool takeOver = player.terravoxTakeOver;
    const double radius = player.collisionRadius;
    if (player.antiCollision) {
      std::vector<MovingElementClass*> candidates, partners;
      const GLPointType eye = EyePoint();
      if (!takeOver) {
        // MakeUserRibon builds nothing while an intent ribbon exists, so the old one has to go
        // first.
        p_UserCar->ClearRibon();
        if (IZqCarInstance* car = HostDrivenCar()) {
          std::lock_guard<std::recursive_mutex> lock(p_UserCar->critSecRibon);
          const double v = car->GetSpeedMPS();
          BuildUserCar(*p_UserCar, *car, aTime, p_UserCar->StopDistance(v));
          // Must be set before MakeUserRibon, which reads its sign to choose between braking,
          // speeding up and steady speed.
          p_UserCar->p_UserAcc = car->GetAcceleration();
          p_UserCar->MakeUserRibon(false);
          partners.push_back(p_UserCar.get());
        }
      }
      for (const auto& owned : p_Elements->elementlist) {
        if (PlayStopped()) return;
        auto* e = dynamic_cast<MovingElementClass*>(owned.get());
        if (!e || e->p_States.Count() == 0 || !IsCarModel(*e)) continue;
        if (!e->p_Current3DState.p_Valid) {
          if (!takeOver) e->ClearRibon();
          continue;
        }
        std::lock_guard<std::recursive_mutex> lock(e->critSecRibon);
        // A car whose isOnSim() is true is tested against the partners but is not made one itself.
        auto takePart = [&] {
          if (p_TransParamChanged) e->SetStateUpdateNeeded(true);
          candidates.push_back(e);
          if (!e->isOnSim()) partners.push_back(e);
          e->UpdateIntentRibbon();
        };
        if (player.unlimitedSearch) {
          e->SetIsInRadius(true);
          if (takeOver) e->CheckForModelInRadius(eye);
          else takePart();
        } else if (takeOver) {
          if (Distance(e->p_Position3D, eye) < radius) {
            e->SetIsInRadius(true);
          } else {
            e->SetIsInRadius(false);
            e->CheckForModelInRadius(eye);
          }
        } else if (e->p_Hidden) {
          e->ClearRibon();
        } else {
          // An element can be away from its place at p_GlobalTime, so being near by either place
          // is enough. With radius 300, distances of 350 and 290 from the eye still let it take
          // part.
          const GLPointType q = e->getPosition(e->p_GlobalTime);
          if (Distance(e->p_Position3D, eye) < radius || Distance(q, eye) < radius) {
            e->SetIsInRadius(true);
            takePart();
          } else {
            e->SetIsInRadius(false);
            if (player.backToRawSimulation && !e->isOnSim()) e->BackOnSim();
            e->ClearRibon();
          }
        }
      }
      // Candidates and partners are gathered only without takeOver. The driven car alone is
      // partner enough for DoAction to run, and it runs on the moving elements that were not
      // tested as well.
      if (!takeOver && !partners.empty()) {
        TestCandidates(candidates, partners);
        for (const auto& owned : p_Elements->elementlist) {
          if (PlayStopped()) return;
          if (auto* e = dynamic_cast<MovingElementClass*>(owned.get())) e->DoAction(p_dt);
        }
      }
    }
    for (const auto& owned : p_Elements->elementlist) {
      if (PlayStopped()) return;
      auto* e = dynamic_cast<MovingElementClass*>(owned.get());
      if (!e) continue;
      if (aTime < p_Duration) {
        e->UpdatePositionForDrawing(aTime, p_Zone, p_AtGroundLevel, IsPlaying);
        if (!e->p_Model && e->p_Current3DState.p_Valid && e->IsInDrawingZone(p_Zone)) {
          e->PickNewInstance();
          // PickNewInstance may leave the element without a model, so p_Model is looked at again.
          if (e->p_Model) e->Hide(false);
        }
      } else if (e->p_Model) {
        e->Hide(true);
      }
    }
  }
  if (p_WatchFrontCar) {
    // The intent ribbon built above has to go as well, as MakeUserRibon(true) returns early while
    // one is left.
    p_UserCar->ClearRibon();
    if (IZqCarInstance* car = HostDrivenCar()) {
      std::vector<MovingElementClass*> near;
      {
        std::lock_guard<std::recursive_mutex> lock(p_UserCar->critSecRibon);
        BuildUserCar(*p_UserCar, *car, aTime, 500);
        p_UserCar->MakeUserRibon(true);
      }
      const GLPointType p = FromScene(car->GetPosition());
      for (const auto& owned : p_Elements->elementlist) {
        if (PlayStopped()) return;
        auto* e = dynamic_cast<MovingElementClass*>(owned.get());
        if (!e || e->p_States.Count() == 0 || !IsCarModel(*e) || !e->p_Current3DState.p_Valid) continue;
        std::lock_guard<std::recursive_mutex> lock(e->critSecRibon);
        if (e->p_Hidden) continue;
        if (Distance(e->p_Position3D, p) < 1500 || Distance(e->getPosition(e->p_GlobalTime), p) < 1500) {
          if (p_TransParamChanged) e->SetStateUpdateNeeded(true);
          near.push_back(e);
        }
      }
      p_UserCar->SearchFrontCar(near);
    }
  }
  // Back at the start, old forecasts no longer match the elements' times, so they are dropped.
  if (aTime == 0)
    for (const auto& owned : p_Elements->elementlist)
      if (auto* e = dynamic_cast<MovingElementClass*>(owned.get()); e && e->p_States.Count() > 0 && e->p_Model)
        e->ClearRibon();
  // Reset only here, because both the collision pass and the front-car watch hand the change on.
  p_TransParamChanged = false;
  p_lastCalculationTime = aTime;
}
