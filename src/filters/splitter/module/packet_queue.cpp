/*
 * Keeps one FIFO of demuxed packets per slot under a single mutex, with two condition variables.
 * fData wakes consumers in Pop when an item arrives, a hold is released or WakeConsumers bumps the
 * wake sequence. fSpace wakes waiters in WaitForSpace and Hold whenever bytes, limits, open flags,
 * delivery state or the interrupt flag change. The producer calls WaitForSpace then Push, and a
 * consumer brackets each delivery with Pop and EndDelivery; Hold and Release bracket a flush of
 * one queue.
 */
#include "filters/splitter/module/packet_queue.h"

#include <algorithm>

namespace {
constexpr std::size_t kSoftPacketCount = 4000;
constexpr std::size_t kMinSoftBytes = 64u << 10;
// Weighs a packet as its payload plus the packet struct; an end-of-stream item with a null packet
// weighs nothing, so it never pushes a queue toward a limit.
std::size_t ItemBytes(const TQueuedPacket& item) {
  return item.packet ? static_cast<std::size_t>(item.packet->size) + sizeof(AVPacket) : 0;
}
}  // namespace

TPacketQueues::TPacketQueues(int count) : fQueues(static_cast<std::size_t>(count)) {}

void TPacketQueues::SetMemoryLimit(std::size_t bytes) {
  std::lock_guard lock(fLock);
  // Clamps the limit to at least 256 KiB, then notifies so a producer blocked under the old limit
  // checks again.
  fHardLimit = bytes < (256u << 10) ? (256u << 10) : bytes;
  fSpace.notify_all();
}

void TPacketQueues::SetOpen(int i, bool open) {
  std::lock_guard lock(fLock);
  fQueues[static_cast<std::size_t>(i)].open = open;
  fSpace.notify_all();
}

bool TPacketQueues::FullLocked(int i) const {
  const TQueue& q = fQueues[static_cast<std::size_t>(i)];
  if (q.bytes >= fHardLimit) return true;
  // With a 256 MB hard limit the soft limit is 64 MB; a queue below it and below 4000 packets is
  // never full, and above it is full only while no other open queue is empty.
  const std::size_t soft = std::max(fHardLimit / 4, kMinSoftBytes);
  if (q.bytes < soft && q.items.size() < kSoftPacketCount) return false;
  for (std::size_t j = 0; j < fQueues.size(); ++j)
    if (static_cast<int>(j) != i && fQueues[j].open && fQueues[j].items.empty()) return false;
  return true;
}

bool TPacketQueues::WaitForSpace(int i) {
  std::unique_lock lock(fLock);
  fSpace.wait(lock, [&] { return fInterrupted || !FullLocked(i); });
  return !fInterrupted;
}

void TPacketQueues::Push(int i, TQueuedPacket item) {
  std::lock_guard lock(fLock);
  TQueue& q = fQueues[static_cast<std::size_t>(i)];
  q.bytes += ItemBytes(item);
  q.items.push_back(std::move(item));
  fData.notify_all();
  // Another queue's soft limit may depend on this one being empty.
  fSpace.notify_all();
}

std::optional<TQueuedPacket> TPacketQueues::Pop(int i, const std::function<bool()>& stopped) {
  std::unique_lock lock(fLock);
  TQueue& q = fQueues[static_cast<std::size_t>(i)];
  const std::uint64_t wake = fWakeSeq;
  // The wake sequence is captured before waiting, so any WakeConsumers call after this point ends
  // the wait even with no item queued.
  fData.wait(lock, [&] { return stopped() || fWakeSeq != wake || (!q.held && !q.items.empty()); });
  if (q.held || q.items.empty()) return std::nullopt;
  TQueuedPacket item = std::move(q.items.front());
  q.items.pop_front();
  q.bytes -= ItemBytes(item);
  // Stays set until EndDelivery; Hold waits on it, so a flush never overlaps a packet still being
  // delivered.
  q.delivering = true;
  fSpace.notify_all();
  return item;
}

void TPacketQueues::EndDelivery(int i) {
  std::lock_guard lock(fLock);
  fQueues[static_cast<std::size_t>(i)].delivering = false;
  fSpace.notify_all();
}

void TPacketQueues::Hold(int i) {
  std::unique_lock lock(fLock);
  TQueue& q = fQueues[static_cast<std::size_t>(i)];
  q.held = true;
  fSpace.wait(lock, [&] { return !q.delivering; });
}

void TPacketQueues::Release(int i) {
  std::lock_guard lock(fLock);
  fQueues[static_cast<std::size_t>(i)].held = false;
  fData.notify_all();
}

void TPacketQueues::Clear(int i) {
  std::lock_guard lock(fLock);
  TQueue& q = fQueues[static_cast<std::size_t>(i)];
  q.items.clear();
  q.bytes = 0;
  fSpace.notify_all();
}

void TPacketQueues::ClearAll() {
  std::lock_guard lock(fLock);
  for (TQueue& q : fQueues) {
    q.items.clear();
    q.bytes = 0;
  }
  fSpace.notify_all();
}

void TPacketQueues::Interrupt() {
  std::lock_guard lock(fLock);
  fInterrupted = true;
  fSpace.notify_all();
}

void TPacketQueues::WakeConsumers() {
  std::lock_guard lock(fLock);
  ++fWakeSeq;
  fData.notify_all();
}

void TPacketQueues::Resume() {
  std::lock_guard lock(fLock);
  fInterrupted = false;
}

std::size_t TPacketQueues::Bytes(int i) {
  std::lock_guard lock(fLock);
  return fQueues[static_cast<std::size_t>(i)].bytes;
}

std::size_t TPacketQueues::Count(int i) {
  std::lock_guard lock(fLock);
  return fQueues[static_cast<std::size_t>(i)].items.size();
}
