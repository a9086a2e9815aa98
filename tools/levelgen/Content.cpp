#include "Content.h"

namespace levelgen {
namespace {

const std::vector<Introduction> kIntroductions = {
    {1, "NORMAL"},    {2, "BALLADD"},     {4, "BOOSTER"},      {6, "LD"},
    {8, "RD"},        {11, "LU"},         {13, "RU"},          {16, "COINADD"},
    {18, "ROWHIT"},   {21, "COLUMNHIT"},  {25, "FIXED"},       {31, "BOMB"},
    {34, "CHANGE"},   {38, "MOVEUP"},     {42, "COLUMNBOMB"},  {46, "INFINITYFIXED"},
    {51, "CHAIN"},    {56, "CROSSBOMB"},  {61, "KEYLOCK"},     {66, "LOCKDROP"},
    {71, "GHOST"},    {76, "AROUNDBOMB"}, {81, "FIXEDCHANGE"}, {86, "ROT"},
    {91, "BALLCOPY"}, {96, "RANDOMBOMB"}, {101, "TXT"},        {106, "patrol"},
    {111, "PORTAL"},  {116, "turning"},   {121, "ALLBOMB"},
};

}  // namespace

const std::vector<Introduction>& Introductions() { return kIntroductions; }

Data::PackNameData PackTitles() {
    Data::PackNameData titles;
    titles.names = {"新手起步",   "晨光草地", "清泉小溪", "彩虹山谷", "宝石矿洞", "迷雾森林",
                    "沙漠绿洲",   "冰雪王国", "熔岩火山", "深海珊瑚", "云端城堡", "幽灵古堡",
                    "机械工厂",   "糖果乐园", "星光夜空", "远古遗迹", "雷霆峡谷", "极光冰原",
                    "神秘金字塔", "天空之城", "月亮港湾", "银河航道", "时光迷宫", "传奇之巅"};
    return titles;
}

Data::StarQuestData BallSkins() {
    struct Skin {
        const char* sprite;
        const char* name;
        int stars;
        int cost;
    };
    // Star balls in rising star counts, coin balls from a few levels' rewards up to a long saving,
    // and two event balls that only gifts hand out. The star counts follow the stars of a player
    // who clears every level once (about 600 by the last level, the simulated human-like player's
    // average); the last one takes some levels played again for better stars (the best games of
    // the simulated players reach about 900 of the 1065).
    const Skin skins[] = {
        {"ball_sun", "小太阳", 12, 0},        {"ball_watermelon", "西瓜球", 30, 0},
        {"ball_soccer", "足球", 55, 0},       {"ball_basket", "篮球", 85, 0},
        {"ball_tennis", "网球", 120, 0},      {"ball_globe", "地球仪", 160, 0},
        {"ball_moon", "月亮", 205, 0},        {"ball_mars", "火星", 255, 0},
        {"ball_saturn", "土星", 310, 0},      {"ball_ice", "冰晶球", 370, 0},
        {"ball_lightning", "闪电球", 440, 0}, {"ball_rainbow", "彩虹球", 560, 0},
        {"ball_blackhole", "黑洞", 700, 0},   {"ball_candy", "糖果球", 0, 300},
        {"ball_donut", "甜甜圈", 0, 500},     {"ball_strawberry", "草莓", 0, 800},
        {"ball_orange", "橙子", 0, 1200},     {"ball_crystal", "水晶球", 0, 1600},
        {"ball_gold", "金币球", 0, 2000},     {"ball_panda", "熊猫球", 0, 2500},
        {"ball_cat", "猫咪球", 0, 3000},      {"ball_diamond", "钻石球", 0, 4000},
        {"ball_crown", "王冠球", 0, 5000},    {"ball_xmas", "圣诞球", 0, 0},
        {"ball_pumpkin", "南瓜球", 0, 0},
    };
    Data::StarQuestData data;
    for (const Skin& s : skins) {
        auto quest = std::make_unique<Data::StarQuestInfo>();
        quest->spriteName = s.sprite;
        quest->ballName = s.name;
        quest->starCount = s.stars;
        quest->cost = s.cost;
        data.quests.push_back(std::move(quest));
    }
    return data;
}

Data::MissionData MissionKinds() {
    struct Kind {
        const char* category;
        const char* desc;
        std::vector<int> count;
        int start;
    };
    // In the order of the mission kinds; each starts a level after its blocks came into the game.
    const Kind kinds[] = {
        {"normal", "打破{0}块普通砖块", {30, 50, 80}, 1},
        {"booster", "收集{0}个能量道具", {3, 5, 8}, 5},
        {"linehit", "清除{0}个横竖射线道具", {3, 5, 8}, 22},
        {"rotation", "打破{0}块旋转中的砖块", {3, 5, 8}, 117},
        {"ghost", "打破{0}块幽灵砖块", {5, 10, 15}, 72},
        {"chain", "打破{0}块锁链砖块", {5, 10, 15}, 52},
        {"txt", "打破{0}块2x2砖块", {2, 3, 5}, 102},
        {"move", "打破{0}块移动中的砖块", {3, 5, 8}, 107},
        {"bomb", "引爆{0}个炸弹砖块", {3, 5, 10}, 32},
        {"key", "打破{0}块钥匙砖块", {1, 2, 3}, 62},
    };
    Data::MissionData data;
    for (const Kind& k : kinds) {
        Data::MissionInfo info;
        info.category = k.category;
        info.desc = k.desc;
        info.count = k.count;
        info.startlevel = std::vector<int>{k.start};
        data.missions.push_back(std::move(info));
    }
    return data;
}

}  // namespace levelgen
