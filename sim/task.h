/*
 * Passes control directly between coroutines: co_await on a Task records the waiting coroutine as
 * the continuation and jumps into the child, whose final suspend jumps back. The value or
 * exception stays in the promise until await_resume fetches it. A Task owns its coroutine frame,
 * so it must live until the coroutine is no longer needed.
 */
#pragma once
// A lazily started coroutine that its awaiter resumes when it finishes, so the
// game can be written as plain sequential code that waits for keys.
#include <coroutine>
#include <exception>
#include <utility>

namespace gamesim {

template <class T>
class Task;

namespace detail {

struct PromiseBase {
  // The outermost task has no awaiter; the no-op handle lets its final suspend return to whoever
  // resumed it.
  std::coroutine_handle<> continuation = std::noop_coroutine();
  std::exception_ptr error;

  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      // Returning the handle transfers control without nesting resume calls, so long chains do not
      // deepen the stack.
      return h.promise().continuation;
    }
    void await_resume() noexcept {}
  };
  // Suspending at the end keeps the frame alive for result() and done().
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() { error = std::current_exception(); }
};

template <class T>
struct Promise : PromiseBase {
  T value{};
  Task<T> get_return_object();
  void return_value(T v) { value = std::move(v); }
  T result() {
    if (error) std::rethrow_exception(error);
    return std::move(value);
  }
};

template <>
struct Promise<void> : PromiseBase {
  Task<void> get_return_object();
  void return_void() {}
  void result() {
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    // Without this test a self-move would destroy its own frame.
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }

  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    h_.promise().continuation = awaiting;
    return h_;
  }
  T await_resume() { return h_.promise().result(); }

  // For the outermost task: runs it up to its first wait.
  void start() { h_.resume(); }
  // A moved-from task has no handle and counts as done.
  bool done() const { return !h_ || h_.done(); }

 private:
  Handle h_;
};

namespace detail {
template <class T>
Task<T> Promise<T>::get_return_object() {
  return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
// A member of a full specialisation is an ordinary function, so it needs inline in a header.
inline Task<void> Promise<void>::get_return_object() {
  return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace detail

}  // namespace gamesim
