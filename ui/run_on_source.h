#pragma once
// A catalogue operation that asks for no inputs, run on the source program:
// a line-by-line one is written into the result pane as it comes, so the
// result is never held whole beside the pane's copy; any other runs whole,
// and a refusal the user may overrule is asked about.

#include "core/operations/operation_catalogue.h"

namespace stankopis::ui {

class OperationHost;
class ResultPaneText;

void RunOnSource(core::OperationId id, OperationHost& host, ResultPaneText& result);

}  // namespace stankopis::ui
