/*
 * Declares one engine factory per boot-loader family; MakeBootEngine chooses among them by the
 * row's family.
 */
#pragma once
#include "BootEngine.h"

std::unique_ptr<CBootEngine> MakeLpcEngine(const SBootRow& row, CBootFaults faults);
std::unique_ptr<CBootEngine> MakeAducEngine(const SBootRow& row, CBootFaults faults);
std::unique_ptr<CBootEngine> MakeEfm8Engine(const SBootRow& row, CBootFaults faults);
std::unique_ptr<CBootEngine> MakeC2Engine(const SBootRow& row, CBootFaults faults);
