// Runs a function when the scope it was made in is left, by return or by
// exception: putting back a flag or a pointer, finishing a dialog.
#pragma once

#include <utility>

template <class F>
class [[nodiscard]] TZqScopeExit {
 public:
  explicit TZqScopeExit(F aAction) : p_Action(std::move(aAction)) {}
  ~TZqScopeExit() { p_Action(); }
  TZqScopeExit(const TZqScopeExit&) = delete;
  TZqScopeExit& operator=(const TZqScopeExit&) = delete;

 private:
  F p_Action;
};
