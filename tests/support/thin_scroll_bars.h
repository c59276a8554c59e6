#pragma once
// Checks that a scroll bar is the program's thin one: its thickness, a thumb inset
// on both sides, and no arrow buttons.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include "platform/ui/thin_scroll_bars.h"

namespace orlune::testing {

// The option the bar itself paints with (its own initStyleOption is protected).
inline QStyleOptionSlider sliderOption(const QScrollBar* bar) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.subControls = QStyle::SC_All;
  option.orientation = bar->orientation();
  if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.upsideDown = bar->invertedAppearance();
  return option;
}

inline void expectThinScrollBar(QScrollBar* bar) {
  ASSERT_NE(bar, nullptr);
  using namespace platform::qt;
  EXPECT_EQ(bar->sizeHint().width(), scrollBarThickness);
  const QStyleOptionSlider option = sliderOption(bar);
  QStyle* style = bar->style();
  for (auto arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
    EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty())
        << "an arrow button";
  const QRect thumb = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
  EXPECT_EQ(thumb.width(), scrollBarThickness);  // its margin is drawn inside
  EXPECT_GE(thumb.height(), scrollThumbMinimumLength);
}

}  // namespace orlune::testing
