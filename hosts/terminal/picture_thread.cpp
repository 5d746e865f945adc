#include "hosts/terminal/picture_thread.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <system_error>

namespace hosts {

namespace {

void Signal(int fd) {
  const std::uint64_t one = 1;
  // Full only after 2^64 - 2 signals unread: the reader is woken either way.
  [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
}

void Drain(int fd) {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = read(fd, &count, sizeof count);
}

}  // namespace

std::unique_ptr<PictureThread> PictureThread::Start(
    std::function<void(const std::string&)> note_leaving, std::string& why_not) {
  std::unique_ptr<PictureThread> thread(new PictureThread);
  thread->note_leaving_ = std::move(note_leaving);
  thread->news_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread->stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (thread->news_fd_ < 0 || thread->stop_fd_ < 0) {
    why_not = std::string("cannot start the pictures' thread: ") + std::strerror(errno);
    return nullptr;
  }
  // The signals are the drawing thread's, whose waits they end (a change of size, a stop, a
  // quit); a fault is met by the thread that made it.
  sigset_t others;
  sigfillset(&others);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
    sigdelset(&others, fault);
  }
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &others, &before);
  try {
    thread->thread_ = std::thread([raw = thread.get()] { raw->Run(); });
  } catch (const std::system_error& error) {
    why_not = std::string("cannot start the pictures' thread: ") + error.code().message();
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!thread->thread_.joinable()) return nullptr;
  return thread;
}

PictureThread::~PictureThread() {
  Stop();
  if (news_fd_ >= 0) close(news_fd_);
  if (stop_fd_ >= 0) close(stop_fd_);
}

void PictureThread::Begin(TerminalPictures& pictures, const PictureLayout& layout) {
  {
    const std::lock_guard lock(mutex_);
    pictures_ = &pictures;
    layout_ = layout;
    layout_pending_ = true;
  }
  news_.notify_one();
}

void PictureThread::HandOver() {
  {
    const std::lock_guard lock(mutex_);
    if (!wanted_.load(std::memory_order_relaxed)) return;
    *handed_ = *screen_;
    handed_ready_ = true;
    wanted_.store(false, std::memory_order_relaxed);
  }
  changed_ = false;
  news_.notify_one();
}

void PictureThread::Resize(const PictureLayout& layout) {
  {
    const std::lock_guard lock(mutex_);
    layout_ = layout;
    layout_pending_ = true;
  }
  news_.notify_one();
}

void PictureThread::AskBetweenFrames(std::string_view questions) {
  {
    const std::lock_guard lock(mutex_);
    questions_ = questions;
  }
  news_.notify_one();
}

void PictureThread::TakeNews() { Drain(news_fd_); }

void PictureThread::Stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  news_.notify_one();
  Signal(stop_fd_);
  thread_.join();
  wanted_.store(false, std::memory_order_relaxed);
}

void PictureThread::Tell() { Signal(news_fd_); }

bool PictureThread::FinishWriting() {
  while (pictures_->Writing()) {
    pollfd ready[] = {{pictures_->fd(), POLLOUT, 0}, {stop_fd_, POLLIN, 0}};
    if (poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (ready[1].revents != 0) return false;
    // The terminal is gone: no frame will reach it again.
    if ((ready[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
    pictures_->Flush();
  }
  return true;
}

void PictureThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    news_.wait(lock, [&] { return stopping_ || pictures_ != nullptr; });
    if (stopping_) return;
    if (layout_pending_) {
      layout_pending_ = false;
      held_ = false;
      pictures_->Resize(layout_);
    }
    if (!questions_.empty()) {
      const std::string questions = std::move(questions_);
      questions_.clear();
      held_ = true;
      // Said before they go: the answer may come before this thread's news is read.
      questions_sent_.store(true);
      lock.unlock();
      pictures_->Send(questions);
      const bool written = FinishWriting();
      note_leaving_(pictures_->Leave());
      Tell();
      lock.lock();
      if (!written) break;
      continue;
    }
    const auto busy = [&] { return stopping_ || layout_pending_ || !questions_.empty(); };
    if (held_) {
      news_.wait(lock, busy);
      continue;
    }
    if (!handed_ready_) {
      if (Clock::now() < next_frame_) {
        news_.wait_until(lock, next_frame_, busy);
        continue;
      }
      if (!wanted_.load(std::memory_order_relaxed)) {
        wanted_.store(true, std::memory_order_relaxed);
        Tell();
      }
      news_.wait(lock, [&] { return busy() || handed_ready_; });
      continue;
    }
    handed_ready_ = false;
    std::swap(handed_, taken_);
    lock.unlock();
    if (observer_ != nullptr) observer_->Taken();
    next_frame_ = Clock::now() + std::chrono::nanoseconds(kFrameIntervalNs);
    pictures_->Frame(*taken_);
    note_leaving_(pictures_->Leave());
    const bool written = FinishWriting();
    note_leaving_(pictures_->Leave());
    lock.lock();
    if (!written) break;
  }
  // Asked to stop, or the terminal is gone: nothing more is written.
  wanted_.store(false, std::memory_order_relaxed);
  news_.wait(lock, [&] { return stopping_; });
}

}  // namespace hosts
