// A borrowed `void()` callable: how a closure on the caller's stack crosses into the worker pool without allocating.
#pragma once

#include <concepts>
#include <type_traits>

namespace zorvek {

class TaskRef {
 public:
  template <class F>
    requires(!std::same_as<std::remove_const_t<F>, TaskRef>)
  explicit TaskRef(F& function)
      : function_(&function), call_([](const void* erased) { (*const_cast<F*>(static_cast<const F*>(erased)))(); }) {}

  void operator()() const { call_(function_); }

 private:
  const void* function_;
  void (*call_)(const void*);
};

}  // namespace zorvek
