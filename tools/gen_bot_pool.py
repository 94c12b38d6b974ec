#!/usr/bin/env python3
"""Writes the three bot-pool files (assets/bots/) from syllable tables.

The names are made up from the tables below by a fixed pseudo-random walk, so the files are the same
at every run: rerun this script after changing a table, and commit the files it writes. The English
file gets ENGLISH_LINES lines, each Chinese file CHINESE_LINES (the two Chinese files hold the same
names, in Traditional and in Simplified script). Avatar indexes are 1 to 7, with a few outside that
range: the shell replaces those by a random built-in avatar.

    tools/gen_bot_pool.py [ASSETS_DIR]          writes the files
    tools/gen_bot_pool.py --check [ASSETS_DIR]  fails when the committed files differ from them
"""

import os
import sys

ENGLISH_LINES = 33464
CHINESE_LINES = 3382
SEED = 0x5EED2026

ONSETS = ["b", "br", "c", "ch", "d", "dr", "f", "g", "gr", "h", "j", "k", "kr", "l", "m", "n", "p",
          "r", "s", "sh", "st", "t", "th", "tr", "v", "w", "z", "qu", "bl", "fl"]
NUCLEI = ["a", "e", "i", "o", "u", "ai", "ea", "io", "ou", "ae", "y", "ee"]
CODAS = ["", "", "", "n", "r", "l", "s", "x", "th", "nd", "m", "k"]
TAILS = ["", "", "", "", "", "", "7", "88", "99", "01", "_x", "_jr", "42", "23"]

# (Traditional, Simplified) pairs; most characters are the same in both scripts.
LEADS = [("小", "小"), ("阿", "阿"), ("老", "老"), ("大", "大"), ("", ""), ("", ""), ("", ""), ("", "")]
FIRSTS = [("雲", "云"), ("龍", "龙"), ("風", "风"), ("星", "星"), ("月", "月"), ("海", "海"),
          ("山", "山"), ("林", "林"), ("春", "春"), ("秋", "秋"), ("金", "金"), ("銀", "银"),
          ("鳳", "凤"), ("華", "华"), ("明", "明"), ("東", "东"), ("晴", "晴"), ("雪", "雪"),
          ("蘭", "兰"), ("飛", "飞"), ("天", "天"), ("玉", "玉"), ("紅", "红"), ("青", "青"),
          ("光", "光"), ("鐵", "铁"), ("福", "福"), ("寶", "宝"), ("雙", "双"), ("樂", "乐")]
SECONDS = [("豪", "豪"), ("傑", "杰"), ("俠", "侠"), ("哥", "哥"), ("妹", "妹"), ("仔", "仔"),
           ("兒", "儿"), ("王", "王"), ("神", "神"), ("客", "客"), ("手", "手"), ("郎", "郎"),
           ("姐", "姐"), ("君", "君"), ("心", "心"), ("虎", "虎"), ("鷹", "鹰"), ("貓", "猫"),
           ("熊", "熊"), ("運", "运"), ("財", "财"), ("勝", "胜"), ("發", "发"), ("強", "强")]


class Walk:
    """A 64-bit linear congruential generator: the same seed gives the same names everywhere."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def below(self, n):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return (self.state >> 33) % n

    def pick(self, items):
        return items[self.below(len(items))]


def avatar_index(walk):
    roll = walk.below(100)
    if roll < 3:
        return walk.pick([0, 8, 9, 12])  # outside the built-in avatars: replaced by the shell
    return 1 + walk.below(7)


def english_names(walk, count):
    seen = set()
    while len(seen) < count:
        parts = [walk.pick(ONSETS) + walk.pick(NUCLEI) for _ in range(2 + walk.below(2))]
        name = ("".join(parts) + walk.pick(CODAS)).capitalize() + walk.pick(TAILS)
        if name not in seen:
            seen.add(name)
            yield name


def chinese_names(walk, count):
    seen = set()
    while len(seen) < count:
        picks = [walk.pick(LEADS), walk.pick(FIRSTS), walk.pick(SECONDS)]
        if walk.below(4) == 0:
            picks.insert(2, walk.pick(FIRSTS))
        tw = "".join(p[0] for p in picks)
        if tw not in seen:
            seen.add(tw)
            yield tw, "".join(p[1] for p in picks)


def text_of(rows):
    return "name,index\n" + "".join(f"{name},{index}\n" for name, index in rows)


def files():
    walk = Walk(SEED)
    en = [(name, avatar_index(walk)) for name in english_names(walk, ENGLISH_LINES)]
    tw, cn = [], []
    for tw_name, cn_name in chinese_names(walk, CHINESE_LINES):
        index = avatar_index(walk)
        tw.append((tw_name, index))
        cn.append((cn_name, index))
    return {"bots_en.csv": text_of(en), "bots_zh_tw.csv": text_of(tw), "bots_zh_cn.csv": text_of(cn)}


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    assets = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "assets")
    out = os.path.join(assets, "bots")
    stale = []
    if not check:
        os.makedirs(out, exist_ok=True)
    for name, text in files().items():
        path = os.path.join(out, name)
        if check:
            try:
                with open(path, encoding="utf-8", newline="") as f:
                    if f.read() != text:
                        stale.append(path)
            except OSError:
                stale.append(path)
        else:
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text)
    for path in stale:
        print(f"{path}: differs from what tools/gen_bot_pool.py writes; rerun it")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
