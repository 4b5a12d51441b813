#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/NSTimer.h"

// The main thread's run loop: it holds the scheduled timers and fires them when
// they come due, and it watches input sources (file descriptors) for the
// process's messages. Between the two it sleeps: it never polls.
//
// Its clock counts seconds. On the real clock that is real time since a start
// (by default when the loop was made; several processes given one start share
// one clock); a virtual clock stands still until told to move. Either clock can
// be moved forward at once with advanceClock.
class NSRunLoop {
public:
    using Handler = std::function<void()>;

    static NSRunLoop& mainRunLoop();

    void addTimer(std::shared_ptr<NSTimer> timer);
    // Seconds on the loop's clock.
    double now() const;

    // Real time counted from `start`, `rate` seconds each real second, plus
    // what advanceClock added since.
    void useRealClock(std::chrono::steady_clock::time_point start, double rate = 1);
    // A virtual clock standing at `seconds`.
    void useVirtualClock(double seconds);
    // A virtual clock standing at the current time.
    void useVirtualClock() { useVirtualClock(now()); }
    bool usesVirtualClock() const { return virtual_; }

    // Moves the clock forward by `seconds` (nothing when not above zero). Every
    // timer that falls due on the way fires, in the order of its fire dates,
    // with the clock standing at its fire date; the clock then stands `seconds`
    // further than before. Repeating timers fire once for each interval passed.
    void advanceClock(double seconds);
    // The device sleeps through `seconds` (nothing when not above zero, or
    // endless): the clock moves on by that much and no timer fires on the way.
    // On waking, every timer that fell due fires once, in the order of its fire
    // dates, with the clock at the wake time. A repeating timer held back past
    // one or more due times fires once, then goes on at the next due time of
    // its own schedule after the wake, not an interval after the wake; one
    // whose due time is the wake time itself fires then, once.
    void sleepFor(double seconds);

    // Runs the loop for the given time: on the real clock it sleeps between
    // timers and serves input sources; on the virtual clock it is advanceClock.
    void runForSeconds(double seconds);
    // Runs the loop until stop(): fires due timers, runs the observers, then
    // sleeps until the next timer is due (never, on a virtual clock) or an input
    // source has something to read.
    void run();
    // Makes run() return once the handler or timer that called it is done.
    void stop();

    // Calls `handler` on the loop's thread whenever `fd` can be read from, or
    // has reached its end or an error (the handler then removes the source, or
    // it is called again). One handler per descriptor; the loop does not own it.
    void addInputSource(int fd, Handler handler);
    void removeInputSource(int fd);
    // Calls `handler` each time the loop is about to sleep, after the timers and
    // sources that woke it were served: where a host commits what they changed.
    void addObserver(Handler beforeWaiting);
    // Calls `fired` right after each timer fired, with the clock still
    // standing at the time it fired: where a host learns what its timers did.
    // A one-shot timer has let its target go by then.
    using TimerObserver = std::function<void(const NSTimer& timer)>;
    void addTimerObserver(TimerObserver fired);
    // Calls `block` once at the end of the current turn of run(): after the
    // observers (where a host commits what it drew), before the loop sleeps,
    // in the order given, blocks given meanwhile too. The loop then turns once
    // more, since a block may change what is shown. Outside run() there is no
    // turn to wait for, and the block runs at once.
    void performAtEndOfTurn(Handler block);

    std::size_t timerCount() const;
    // Invalidates and drops every timer, source and observer (of turns and of
    // timers), and goes back to the real clock counting from now (a fresh loop
    // for the next test).
    void reset();

private:
    struct InputSource {
        int fd;
        Handler handler;
    };

    NSRunLoop();
    std::shared_ptr<NSTimer> nextTimerDueBy(double date);
    // Fires every timer due by now(), each once.
    void fireDueTimers();
    // Fires the timer; a repeating one is first given its next fire date on
    // its schedule after now(), skipping the due times it missed.
    void fire(NSTimer& timer);
    // The earliest fire date of a valid timer; infinity when there is none.
    double nextFireDate();
    // Sleeps until an input source is ready or the clock reaches `deadline`
    // (infinity: no deadline; a virtual clock never reaches one by itself),
    // then serves the sources that are ready.
    void waitAndServe(double deadline);

    std::chrono::steady_clock::time_point start_;
    double rate_ = 1;
    bool virtual_ = false;
    double offset_ = 0;  // seconds added to the clock by advanceClock (or the virtual clock's reading)
    bool stopped_ = false;
    bool running_ = false;
    std::vector<std::shared_ptr<NSTimer>> timers_;
    std::vector<InputSource> sources_;
    std::vector<Handler> observers_;
    std::vector<TimerObserver> timerObservers_;
    std::deque<Handler> endOfTurn_;
};
