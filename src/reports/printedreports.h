#pragma once

#include "reports/reportdefinition.h"

// The five printed reports. Each lays out the rows of the Dat_Main command of its name.
namespace reports {

const ReportDefinition &Dat_Class();
const ReportDefinition &Dat_Strudent();
const ReportDefinition &Dat_Grean();
const ReportDefinition &Dat_ChengJ();
const ReportDefinition &Dat_JiaoF();

} // namespace reports
