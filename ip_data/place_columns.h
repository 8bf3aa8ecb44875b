#pragma once

#include "ip_data/answer_rows.h"

#include <QString>

// The columns that a place written as one Chinese text allows: "广东省深圳市" gives 中国,
// 广东省, 深圳市; "北京市海淀区" 中国, 北京市, 北京市, 海淀区; "美国" 美国. Text it cannot read
// (a foreign region, an institution) leaves the columns it does not know empty. The carrier
// goes to the isp column, except the files' filler " CZ88.NET".
void splitPlace(const QString& area, const QString& carrier, AnswerColumns* columns);

// The location column of the 纯真 family: the file's two strings as they stand, joined by a
// space (the space left out when either is empty).
std::string czLocation(const std::string& area, const std::string& carrier);
