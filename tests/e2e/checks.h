// Assertions on what a pane shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_model.h"
#include "tmux_pane.h"

namespace e2e {

// Rows 5 up to the last one that shows anything, trailing blanks removed:
// the report, and anything else the program wrote after the banner.
inline std::vector<std::string> report(const Pane& pane)
{
    std::vector<std::string> rows;
    for (int r = 5; r <= pane.height; ++r)
        rows.push_back(pane.row(r));
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

// Columns `from`..`to` (counted from 1) of row `row` are shown in
// foreground `fg` on the terminal's own background, with no effects.
inline ::testing::AssertionResult shown_in(const Pane& pane, int row, int from, int to, int fg)
{
    for (int c = from; c <= to; ++c) {
        Cell cell = pane.cell(row, c);
        if (cell.fg != fg || cell.bg != 0 || cell.styled)
            return ::testing::AssertionFailure()
                   << "row " << row << " column " << c << " ('" << cell.glyph
                   << "') has foreground " << cell.fg << ", background " << cell.bg
                   << (cell.styled ? ", effects" : "") << "; wanted foreground " << fg;
    }
    return ::testing::AssertionSuccess();
}

// Every cell of row `row` is in the terminal's own colours.
inline ::testing::AssertionResult plain_row(const Pane& pane, int row)
{
    return shown_in(pane, row, 1, pane.width, 0);
}

// Rows `from`..`to` show nothing.
inline ::testing::AssertionResult blank_rows(const Pane& pane, int from, int to)
{
    for (int r = from; r <= to; ++r)
        if (!pane.row(r).empty())
            return ::testing::AssertionFailure() << "row " << r << " shows \"" << pane.row(r)
                                                 << "\"";
    return ::testing::AssertionSuccess();
}

// The pane shows what `model` does: the same text in every row, and every
// cell on the terminal's own background with no effects, in the model's
// foreground unless it is a blank (whose foreground does not show, and
// which capture-pane leaves out at the end of a row).
inline ::testing::AssertionResult shows(const Pane& pane, const ScreenModel& model)
{
    for (int r = 1; r <= model.height(); ++r) {
        if (pane.row(r) != model.row(r))
            return ::testing::AssertionFailure() << "row " << r << " shows \"" << pane.row(r)
                                                 << "\", wanted \"" << model.row(r) << "\"";
        for (int c = 1; c <= pane.width; ++c) {
            Cell cell = pane.cell(r, c);
            if ((cell.glyph != " " && cell.fg != model.fg(r, c)) || cell.bg != 0 || cell.styled)
                return ::testing::AssertionFailure()
                       << "row " << r << " column " << c << " ('" << cell.glyph
                       << "') has foreground " << cell.fg << ", background " << cell.bg
                       << (cell.styled ? ", effects" : "") << "; wanted foreground "
                       << model.fg(r, c);
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace e2e
