/*
 * Turns the place text of Chinese location files into country, region, city and district columns,
 * and their carrier into an isp column. splitPlace strips a leading 中国, matches the start against
 * the province table and drops the province's ending. It then cuts a city at the first city ending
 * and leaves the rest as the district. Text that starts with no province may still give a country,
 * either by a 国 near its start or by being a short non-ASCII name.
 */
#include "ip_data/place_columns.h"

#include <QStringList>
#include <vector>

namespace {

// The province-level divisions, as the files write them: name, then the full form.
struct Province {
    const char* name;
    const char* full;
};
const Province kProvinces[] = {
    {"北京", "北京市"},         {"天津", "天津市"},           {"上海", "上海市"},
    {"重庆", "重庆市"},         {"河北", "河北省"},           {"山西", "山西省"},
    {"辽宁", "辽宁省"},         {"吉林", "吉林省"},           {"黑龙江", "黑龙江省"},
    {"江苏", "江苏省"},         {"浙江", "浙江省"},           {"安徽", "安徽省"},
    {"福建", "福建省"},         {"江西", "江西省"},           {"山东", "山东省"},
    {"河南", "河南省"},         {"湖北", "湖北省"},           {"湖南", "湖南省"},
    {"广东", "广东省"},         {"海南", "海南省"},           {"四川", "四川省"},
    {"贵州", "贵州省"},         {"云南", "云南省"},           {"陕西", "陕西省"},
    {"甘肃", "甘肃省"},         {"青海", "青海省"},           {"台湾", "台湾省"},
    {"内蒙古", "内蒙古自治区"}, {"广西", "广西壮族自治区"},   {"西藏", "西藏自治区"},
    {"宁夏", "宁夏回族自治区"}, {"新疆", "新疆维吾尔自治区"}, {"香港", "香港特别行政区"},
    {"澳门", "澳门特别行政区"},
};
// The endings of a province's full name, in the order tried.
const char* const kProvinceEndings[] = {"维吾尔自治区", "壮族自治区", "回族自治区", "特别行政区",
                                        "自治区",       "省",         "市"};
// The endings of a city's name.
const char* const kCityEndings[] = {"自治州", "地区", "市", "州", "盟"};

bool isMunicipality(const QString& name) {
    return name == QStringLiteral("北京") || name == QStringLiteral("天津") ||
           name == QStringLiteral("上海") || name == QStringLiteral("重庆");
}

// The text up to and with the first ending of endings found in it, or empty.
QString takeUpTo(const QString& text, const char* const* endings, size_t count) {
    // The earliest position wins. On a tie the ending listed first is kept, since only a strictly
    // earlier match replaces it. An ending at position 0 is ignored, so some name must come before
    // it. Example: in "广州市天河区", 州 lies at 1 and 市 at 2, so the text up to 州 is taken.
    qsizetype best = -1;
    qsizetype bestLength = 0;
    for (size_t i = 0; i < count; ++i) {
        const QString ending = QString::fromUtf8(endings[i]);
        const qsizetype at = text.indexOf(ending);
        if (at > 0 && (best < 0 || at < best)) {
            best = at;
            bestLength = ending.size();
        }
    }
    return best < 0 ? QString() : text.left(best + bestLength);
}

// The provinces' names as QStrings, made once: a file's every record is split with them.
const std::vector<QString>& provinceNames() {
    // A function-local static is initialised once, even with several threads. Its order matches
    // kProvinces, and splitPlace relies on that to use one index for both.
    static const std::vector<QString> names = [] {
        std::vector<QString> made;
        for (const Province& province : kProvinces)
            made.push_back(QString::fromUtf8(province.name));
        return made;
    }();
    return names;
}

} // namespace

void splitPlace(const QString& area, const QString& carrier, AnswerColumns* columns) {
    QString rest = area.trimmed();
    const QString china = QStringLiteral("中国");
    if (rest.startsWith(china))
        rest = rest.mid(china.size());
    const std::vector<QString>& names = provinceNames();
    for (size_t i = 0; i < names.size() && !rest.isEmpty(); ++i) {
        const Province& province = kProvinces[i];
        const QString& name = names[i];
        // The first character is compared before startsWith, a cheap test that rejects most
        // provinces at once.
        if (rest.front() != name.front() || !rest.startsWith(name))
            continue;
        columns->country = china.toStdString();
        columns->region = province.full;
        rest = rest.mid(name.size());
        // 维吾尔自治区 is tried before 自治区, so "新疆维吾尔自治区" loses its whole ending and not only the last
        // three characters.
        for (const char* ending : kProvinceEndings)
            if (rest.startsWith(QString::fromUtf8(ending))) {
                rest = rest.mid(QString::fromUtf8(ending).size());
                break;
            }
        // For a municipality the city is the municipality itself, and what follows is the
        // district. "北京市海淀区" leaves "海淀区" once 北京 and 市 are removed.
        if (isMunicipality(name)) {
            columns->city = province.full;
        } else {
            // For "广州市天河区", takeUpTo gives "广州", the check below extends it to "广州市", and "天河区" is
            // left as the district.
            QString city = takeUpTo(rest, kCityEndings, std::size(kCityEndings));
            // "广州市": the 州 of a name, then 市.
            if (city.endsWith(QStringLiteral("州")) &&
                rest.mid(city.size()).startsWith(QStringLiteral("市")))
                city += QStringLiteral("市");
            columns->city = city.toStdString();
            rest = rest.mid(city.size());
        }
        columns->district = rest.toStdString();
        break;
    }
    if (columns->country.empty()) {
        // Only text that was exactly 中国 gives that country with nothing else.
        if (rest.isEmpty() && area.trimmed() == china)
            columns->country = china.toStdString();
        // A country's name, in the files always at the start: "美国", "日本", "英国伦敦".
        const qsizetype guo = rest.indexOf(QStringLiteral("国"));
        // A 国 at the second to fourth character ends a country name, so "德国柏林" gives "德国".
        if (guo > 0 && guo <= 3)
            columns->country = rest.left(guo + 1).toStdString();
        else if (!rest.isEmpty() && rest.size() <= 4 && rest.front().unicode() >= 0x80 &&
                 !rest.contains(QStringLiteral("网")) && !rest.contains(QStringLiteral("地址")))
            columns->country = rest.toStdString(); // 日本, 澳大利亚, 新加坡
    }
    const QString isp = carrier.trimmed();
    // The filler is compared after trimming, so the space the files write before it does not
    // matter.
    if (isp != QLatin1String("CZ88.NET"))
        columns->isp = isp.toStdString();
}

std::string czLocation(const std::string& area, const std::string& carrier) {
    if (area.empty() || carrier.empty())
        return area + carrier;
    return area + ' ' + carrier;
}
