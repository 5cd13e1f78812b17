// The observer scheme: order of notification, listeners that come and go while being notified,
// duplicates, shared lists and the null listener.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/notifier.h"
#include "document/notify_nobody.h"
#include "document_test_support.h"

namespace {

using doc_test::RecordingListener;
using Log = std::vector<std::string>;

// Does something to the notifier when it is told, then records like the others.
class ActingListener : public Notifiable {
public:
    // The log is borrowed and must outlive the listener. The action may be empty, which makes this
    // a plain recorder.
    ActingListener(Log* log, std::string name, std::function<void(Notifier*)> action)
        : log_(log), name_(std::move(name)), action_(std::move(action)) {}
    // Logs before acting, so that anything the action sets off appears after this listener's own
    // entry.
    void OnNotify(Notifier* sender, int32_t code, intptr_t) override {
        log_->push_back(name_ + ":" + std::to_string(code));
        // Calling an empty std::function would throw.
        if (action_)
            action_(sender);
    }

private:
    Log* log_;
    std::string name_;
    std::function<void(Notifier*)> action_;
};

TEST(Notifier, CallsListenersHeadToTailWithSenderCodeAndArgument) {
    Notifier notifier;
    Log log;
    RecordingListener a(&log, "a"), b(&log, "b"), c(&log, "c");
    notifier.AddListener(&a);
    notifier.AddListener(&b);
    notifier.AddListener(&c);
    notifier.Notify(31, 1);
    notifier.Notify(37, 0);
    EXPECT_EQ(log, (Log{"a:31", "b:31", "c:31", "a:37", "b:37", "c:37"}));
    ASSERT_EQ(b.calls.size(), 2u);
    EXPECT_EQ(b.calls[0].sender, &notifier);
    EXPECT_EQ(b.calls[0].argument, 1);
}

// The list is a, b, a. Removal takes one entry from the head side, leaving b, a, so the order of
// calls changes along with the count.
TEST(Notifier, AListenerAddedTwiceIsCalledTwiceAndOneRemovalLeavesTheSecondEntry) {
    Notifier notifier;
    Log log;
    RecordingListener a(&log, "a"), b(&log, "b");
    notifier.AddListener(&a);
    notifier.AddListener(&b);
    notifier.AddListener(&a);
    notifier.Notify(9, 1);
    EXPECT_EQ(log, (Log{"a:9", "b:9", "a:9"}));
    notifier.RemoveListener(&a);  // the first entry goes
    log.clear();
    notifier.Notify(9, 0);
    EXPECT_EQ(log, (Log{"b:9", "a:9"}));
    EXPECT_EQ(notifier.Listeners()->count(&a), 1u);
    notifier.RemoveListener(&a);
    notifier.RemoveListener(&a);  // none left: nothing happens
    log.clear();
    notifier.Notify(9, 0);
    EXPECT_EQ(log, (Log{"b:9"}));
}

TEST(Notifier, AListenerThatRemovesItselfDoesNotDisturbTheWalk) {
    Notifier notifier;
    Log log;
    RecordingListener a(&log, "a"), c(&log, "c");
    // The action needs the address of the listener that holds it, which doesn't exist yet when the
    // lambda is written. Capturing this variable by reference lets it be filled in before the
    // first notification.
    Notifiable* self = nullptr;
    ActingListener b(&log, "b", [&self](Notifier* sender) { sender->RemoveListener(self); });
    self = &b;
    notifier.AddListener(&a);
    notifier.AddListener(&b);
    notifier.AddListener(&c);
    notifier.Notify(14, 0);
    notifier.Notify(16, 0);
    // The listener behind the removed one still gets code 14; with 16 the removed one is gone.
    EXPECT_EQ(log, (Log{"a:14", "b:14", "c:14", "a:16", "c:16"}));
    EXPECT_EQ(notifier.Listeners()->size(), 2u);
}

// Here the removed entry has no successor, so the walk must not step on from an entry that no
// longer exists.
TEST(Notifier, TheLastListenerRemovingItselfEndsTheWalkCleanly) {
    Notifier notifier;
    Log log;
    RecordingListener a(&log, "a");
    Notifiable* self = nullptr;
    ActingListener last(&log, "last", [&self](Notifier* sender) { sender->RemoveListener(self); });
    self = &last;
    notifier.AddListener(&a);
    notifier.AddListener(&last);
    notifier.Notify(8, 0);
    notifier.Notify(8, 0);
    EXPECT_EQ(log, (Log{"a:8", "last:8", "a:8"}));
}

// The position moves to the next entry before a listener is called. An addition at the tail is
// thus reached if another entry was waiting, and missed if the position was already at the end.
TEST(Notifier, ListenersAddedDuringAWalkAreCalledOnlyWhenAnEntryStillFollowed) {
    Log log;
    // Declared outside the blocks so that they outlive the notifiers that hold them.
    RecordingListener added_by_first(&log, "x"), added_by_only(&log, "y");
    {
        // An entry followed the adding listener: the walk goes on into the new one.
        Notifier notifier;
        ActingListener first(&log, "first", [&](Notifier* s) { s->AddListener(&added_by_first); });
        RecordingListener second(&log, "second");
        notifier.AddListener(&first);
        notifier.AddListener(&second);
        notifier.Notify(17, 0);
        EXPECT_EQ(log, (Log{"first:17", "second:17", "x:17"}));
    }
    log.clear();
    {
        // The adding listener was the last entry: the walk had already ended.
        Notifier notifier;
        ActingListener only(&log, "only", [&](Notifier* s) { s->AddListener(&added_by_only); });
        notifier.AddListener(&only);
        notifier.Notify(17, 0);
        EXPECT_EQ(log, (Log{"only:17"}));
        // Without this removal the action would run again and add the same listener a second time.
        // The remaining entry shows that the addition did take effect, merely too late for code
        // 17.
        notifier.RemoveListener(&only);
        notifier.Notify(18, 0);
        EXPECT_EQ(log, (Log{"only:17", "y:18"}));
    }
}

// The victim is the very entry the walk would visit next, so removal has to move the waiting
// position on to the one after it.
TEST(Notifier, AListenerRemovedByAnotherDuringTheWalkIsNotCalled) {
    Notifier notifier;
    Log log;
    RecordingListener victim(&log, "victim"), after(&log, "after");
    ActingListener remover(&log, "remover", [&](Notifier* s) { s->RemoveListener(&victim); });
    notifier.AddListener(&remover);
    notifier.AddListener(&victim);
    notifier.AddListener(&after);
    notifier.Notify(10, 0);
    EXPECT_EQ(log, (Log{"remover:10", "after:10"}));
    EXPECT_EQ(notifier.Listeners()->size(), 2u);
}

TEST(Notifier, NestedNotificationsOfOneNotifierAreDeliveredInOrder) {
    Notifier notifier;
    Log log;
    bool nested = false;
    ActingListener first(&log, "a", [&](Notifier* s) {
        if (!nested) {
            // Set before the inner call, because that call reaches this same listener again and
            // would otherwise recurse without end.
            nested = true;
            s->Notify(99, 0);
        }
    });
    RecordingListener second(&log, "b");
    notifier.AddListener(&first);
    notifier.AddListener(&second);
    notifier.Notify(1, 0);
    // The inner walk runs to its end before the outer one resumes, so b hears 99 before 1. Two
    // walks over one list are active at once, and each needs its own position.
    EXPECT_EQ(log, (Log{"a:1", "a:99", "b:99", "b:1"}));
}

// Two Notifier bases sharing one list: what a panel control (a module and a parameter) does.
class TwoNotifiers : public Notifier {
public:
    class Second : public Notifier {
    public:
        explicit Second(TwoNotifiers* owner) : owner_(owner) {}
        // Adding and notifying both go through this virtual call, so redirecting it is enough to
        // share the owner's list.
        ListenerList* Listeners() override { return owner_->Listeners(); }

    private:
        TwoNotifiers* owner_;
    };
    // The owner is merely stored during construction; its list is first asked for later, when both
    // objects are complete.
    Second second{this};
};

class Silent : public Notifier {
public:
    // With no list, adding, notifying and removing must each do nothing rather than follow the
    // null pointer.
    ListenerList* Listeners() override { return nullptr; }
};

TEST(Notifier, ANotifierMayAnswerAnotherListOrNone) {
    Log log;
    RecordingListener a(&log, "a");
    TwoNotifiers both;
    both.second.AddListener(&a);
    both.Notify(31, 0);
    both.second.Notify(32, 0);
    EXPECT_EQ(log, (Log{"a:31", "a:32"}));
    ASSERT_EQ(a.calls.size(), 2u);
    // The list is shared but the sender is not: a listener sees the object on which Notify was
    // called.
    EXPECT_EQ(a.calls[1].sender, &both.second);

    Silent silent;
    silent.AddListener(&a);
    silent.Notify(31, 0);
    silent.RemoveListener(&a);
    EXPECT_EQ(log.size(), 2u);
}

TEST(Notifier, ACopyStartsWithoutListenersAndTheNullListenerIgnoresEverything) {
    Notifier original;
    Log log;
    RecordingListener a(&log, "a");
    original.AddListener(&a);
    // Copying the entries would make listeners hear from an object they never registered with.
    Notifier copy(original);
    copy.Notify(31, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(copy.Listeners()->size(), 0u);

    Notify_nobody nobody;
    original.AddListener(&nobody);
    original.AddListener(nullptr);
    original.Notify(31, 0);
    EXPECT_EQ(log, (Log{"a:31"}));
    // The two entries are the recorder and the do-nothing listener; the null pointer was not
    // stored.
    EXPECT_EQ(original.Listeners()->size(), 2u);
}

}  // namespace
