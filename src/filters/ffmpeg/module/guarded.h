#pragma once
// TGuarded<T>: a value behind a leaf lock of its own. Nothing else is taken
// while it is held, so any thread may read or change the value whatever
// locks it holds. The decoders keep their settings in one: the application
// writes them, the streaming thread copies them, and neither touches the
// filter lock for it.

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>

template <class T>
class TGuarded {
 public:
  // A copy of the whole value.
  T Get() const {
    std::lock_guard lock(fLock);
    return fValue;
  }
  // Changes the value: change(T&) runs under the lock.
  template <class F>
  void Update(F&& change) {
    std::lock_guard lock(fLock);
    std::forward<F>(change)(fValue);
  }

  // One member.
  template <class M>
  M Get(M T::*member) const {
    std::lock_guard lock(fLock);
    return fValue.*member;
  }
  template <class M>
  void Set(M T::*member, M value) {
    std::lock_guard lock(fLock);
    fValue.*member = std::move(value);
  }
  // One element of an array member; nullopt / false for an index out of range.
  template <class M, std::size_t N>
  std::optional<M> GetAt(std::array<M, N> T::*member, long index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= N) return std::nullopt;
    std::lock_guard lock(fLock);
    return (fValue.*member)[static_cast<std::size_t>(index)];
  }
  template <class M, std::size_t N>
  bool SetAt(std::array<M, N> T::*member, long index, M value) {
    if (index < 0 || static_cast<std::size_t>(index) >= N) return false;
    std::lock_guard lock(fLock);
    (fValue.*member)[static_cast<std::size_t>(index)] = std::move(value);
    return true;
  }

 private:
  mutable std::mutex fLock;
  T fValue{};
};
