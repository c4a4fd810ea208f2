// A replacement of a system call put in place for the life of the object, through one of the
// logging layer's setters for tests (details::SetReportEventFunction and the like), each of
// which puts the system's own call back when it is given null.
#pragma once

#include <type_traits>

template <typename Function>
class FunctionInPlace {
  public:
    using Setter = void (*)(Function) noexcept;

    FunctionInPlace(Setter set, std::type_identity_t<Function> replacement) noexcept : set_(set) {
        set_(replacement);
    }
    ~FunctionInPlace() { set_(nullptr); }
    FunctionInPlace(const FunctionInPlace&) = delete;
    FunctionInPlace& operator=(const FunctionInPlace&) = delete;

  private:
    Setter set_;
};
