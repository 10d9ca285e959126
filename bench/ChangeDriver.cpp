// SPDX-License-Identifier: MIT
#include "ChangeDriver.h"

#include "frmVestrel.h"

#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace {

// Between changes: long enough for the panel to write a frame of every state (one per 5.2 ms),
// short enough for many hundreds of changes a minute.
constexpr int ShortestGapMs = 12;
// Gaps are drawn uniformly from 12 to 60 ms inclusive, a mean of 36 ms, or roughly 1,660 changes a
// minute.
constexpr int LongestGapMs = 60;
// prepare sets the scroll bar to this value, and recent_ is filled with it so the widgets and the
// remembered state agree.
constexpr int FirstValue = 128;

}  // namespace

// Each cell is found by the name optSer0 up to one less than the cell count, and a missing cell or
// scroll bar throws, so later methods dereference them unchecked. changes_ is sized to capacity
// here, so makeChange writes into it without allocating.
ChangeDriver::ChangeDriver(frmVestrel& form, std::uint32_t seed, std::size_t capacity, QObject* parent)
    : QObject(parent), timer_(new QTimer(this)), random_(seed), changes_(capacity)
{
    for (int index = 0; index < static_cast<int>(cells_.size()); ++index) {
        cells_[static_cast<std::size_t>(index)] = form.findChild<QRadioButton*>(QString("optSer%1").arg(index));
        if (!cells_[static_cast<std::size_t>(index)])
            throw std::runtime_error("the form has no grid cell " + std::to_string(index));
    }
    scrollBar_ = form.findChild<QScrollBar*>("HScroll1");
    if (!scrollBar_)
        throw std::runtime_error("the form has no scroll bar");
    // Single-shot: each timeout schedules the next with a fresh gap, so one stop() ends the chain.
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &ChangeDriver::makeChange);
}

void ChangeDriver::prepare()
{
    QTest::mouseClick(cells_[0], Qt::LeftButton);
    scrollBar_->setValue(FirstValue);
    // All three slots hold the first state, so the first change can never return to it.
    recent_.fill(State{0, FirstValue});
}

void ChangeDriver::start() { scheduleNext(); }

void ChangeDriver::stop() { timer_->stop(); }

void ChangeDriver::scheduleNext()
{
    std::uniform_int_distribution<int> gap(ShortestGapMs, LongestGapMs);
    timer_->start(gap(random_));
}

void ChangeDriver::makeChange()
{
    // Once capacity is reached no further change is made or recorded, but the timer keeps
    // rescheduling until stop().
    if (count_ < changes_.size()) {
        const State next = pickNextState();
        const auto at = Clock::now();
        apply(next);
        // The value is read back from the scroll bar rather than taken from the pick, so the
        // record holds what the widget actually shows.
        const State shown{next.cell, scrollBar_->value()};
        // The command is FirstRunCommand offset by the cell, e.g. cell 3 gives FirstRunCommand +
        // 3.
        changes_[count_++] = Change{at, static_cast<char>(CommandFrame::FirstRunCommand + shown.cell), shown.value};
        remember(shown);
    }
    scheduleNext();
}

ChangeDriver::State ChangeDriver::pickNextState()
{
    const State current = recent_.front();
    std::bernoulli_distribution clickCell(0.5);
    std::uniform_int_distribution<int> otherCell(1, static_cast<int>(cells_.size()) - 1);
    State next = current;
    // Half the time this moves to another cell (an offset of 1 to Cells-1 modulo Cells, so never
    // the same one). Otherwise it steps the value: down at HighestValue, always up at LowestValue,
    // else by a second coin. Picks are redrawn until none matches a recent state.
    do {
        next = current;
        if (clickCell(random_))
            next.cell = (current.cell + otherCell(random_)) % static_cast<int>(cells_.size());
        else if (current.value == CommandFrame::HighestValue ||
                 (current.value > CommandFrame::LowestValue && clickCell(random_)))
            --next.value;
        else
            ++next.value;
    } while (seenLately(next));
    return next;
}

bool ChangeDriver::seenLately(const State& state) const
{
    return std::find(recent_.begin(), recent_.end(), state) != recent_.end();
}

void ChangeDriver::apply(const State& next)
{
    // A differing cell is clicked; otherwise the scroll bar is stepped once in the direction of
    // the new value.
    const State current = recent_.front();
    if (next.cell != current.cell)
        QTest::mouseClick(cells_[static_cast<std::size_t>(next.cell)], Qt::LeftButton);
    else
        scrollBar_->triggerAction(next.value > current.value ? QAbstractSlider::SliderSingleStepAdd
                                                             : QAbstractSlider::SliderSingleStepSub);
}

void ChangeDriver::remember(const State& state)
{
    // A right rotation by one drops the oldest state and frees the front: {A,B,C} becomes {C,A,B},
    // then {S,A,B}.
    std::rotate(recent_.rbegin(), recent_.rbegin() + 1, recent_.rend());
    recent_.front() = state;
}
