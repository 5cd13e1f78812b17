// The thread that does the file work of the wave units, so that the audio thread never opens,
// reads or writes a file and never frees a loaded file. Units attach while they are open; the
// audio thread only sets flags in its unit and calls wake(), which neither locks nor allocates.
// The thread exists while at least one unit is attached.
#pragma once

class wave_file_job {
public:
    virtual ~wave_file_job() = default;
    // Worker thread (or the thread that detached the job): does whatever the job has waiting.
    virtual void service() = 0;
};

// A job that runs one member operation of its owner. Owners keep it as a member rather than
// being the job themselves, so the worker never makes a virtual call into a unit that is being
// destroyed; the owner detaches it first thing in its destructor.
template <class Owner>
class wave_file_member_job final : public wave_file_job {
public:
    wave_file_member_job(Owner* owner, void (Owner::*work)()) : owner_(owner), work_(work) {}
    void service() override { (owner_->*work_)(); }

private:
    Owner* owner_;
    void (Owner::*work_)();
};

namespace wave_file_worker {

// Non-audio threads. The first attach starts the thread.
void attach(wave_file_job* job);
// Non-audio threads. When it returns the worker is not running the job's service and never
// will again; the last detach joins the thread.
void detach(wave_file_job* job);
// Any thread, lock-free: every attached job's service runs soon.
void wake();
// Tests: blocks until the worker has run every job's service once after this call.
void wait_until_idle();

}  // namespace wave_file_worker
