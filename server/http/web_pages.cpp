// SPDX-License-Identifier: Apache-2.0
#include "server/http/web_pages.h"

#include <httplib.h>

#include "server/http/byte_ranges.h"
#include "server/http/query.h"

namespace pellumo::server {

namespace {

constexpr const char* kStyle = R"css(
body { font-family: sans-serif; max-width: 46em; margin: 2em auto; padding: 0 1em;
       line-height: 1.5; color: #222; background: #fbf8f1; }
h1 { color: #8a1c1c; } h2 { border-bottom: 1px solid #d9cfbb; }
nav a { margin-right: 1em; }
)css";

std::string Page(const std::string& title, const std::string& lang, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"" + lang +
           "\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           title + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n" + body +
           "</body>\n</html>\n";
}

void SendHtml(const httplib::Request& req, httplib::Response& res, const std::string& html) {
    constexpr const char* kType = "text/html; charset=utf-8";
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    // Instead of the server's "no-store", not besides it.
    res.headers.erase("Cache-Control");
    res.set_header("Cache-Control", "public, max-age=3600");
    res.set_header("Accept-Ranges", "bytes");
    // A range is for GET alone; a page has no validator an If-Range could
    // match, and two Range headers are no range at all.
    const RangeChoice range = req.method == "GET" && !req.has_header("If-Range") &&
                                      req.get_header_value_count("Range") == 1
                                  ? ChooseRange(req.get_header_value("Range"), html.size())
                                  : RangeChoice{};
    switch (range.kind) {
        case RangeChoice::Kind::kWhole:
            res.set_content(html, kType);
            break;
        case RangeChoice::Kind::kPart:
            res.status = 206;
            res.set_header("Content-Range", ContentRange(range, html.size()));
            res.set_content(html.substr(range.first, range.length), kType);
            break;
        case RangeChoice::Kind::kUnsatisfiable:
            res.status = 416;
            res.set_header("Content-Range", ContentRange(range, html.size()));
            res.set_content("Failed: no such part of the page", "text/plain; charset=utf-8");
            break;
    }
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

WebPages::WebPages(std::string product, std::function<bool()> serving)
    : product_(std::move(product)), serving_(std::move(serving)) {}

std::string WebPages::HomePage() const {
    const std::string name = HtmlEscape(product_);
    return Page(
        name, "en",
        "<h1>" + name +
            "</h1>\n"
            "<p>A quiet game of tiles: clear a board of 144 mahjong tiles, one kind at a time, "
            "as fast as you can.</p>\n"
            "<p lang=\"zh\">一款安静的麻将牌游戏：按花色逐类清空 144 张牌，越快越好。</p>\n"
            "<nav><a href=\"/help/kenbo-index.htm\">How to play</a>"
            "<a href=\"/help/kenbo-index.htm#zh\">玩法说明</a></nav>\n");
}

std::string WebPages::HelpPage() const {
    const std::string name = HtmlEscape(product_);
    std::string body;
    body += "<h1>" + name + " — how to play</h1>\n";
    body += "<nav><a href=\"/\">Home</a><a href=\"#zh\">中文</a></nav>\n";
    body += R"html(<h2>The board</h2>
<p>The board has 12 rows of 12 cells and holds 144 tiles: 36 kinds, four tiles of each.
<b>New</b> lays them out in order. <b>Start</b> shuffles them, turns them face up row by row
and clears 38 cells in the middle in the shape of the character 中, which leaves 106 tiles to
play.</p>
<h2>Playing</h2>
<ul>
<li>One tile is drawn as the <b>current tile</b>; it is circled.</li>
<li>Tap any tile of the same kind as the current tile, anywhere on the board and in any order.
Each tap removes that tile.</li>
<li>When the current tile is the last of its kind, tap it to remove it too. A new current tile
is then drawn for you.</li>
<li>Take care: tapping the current tile while other tiles of its kind are still on the board
ends the game. Before your first removal you only get a reminder of this rule.</li>
<li>You win when the board is empty.</li>
</ul>
<h2>Scores</h2>
<p>Your score is your playing time: lower is better. A game you end early is rated by how much
of the board you cleared. Your best times are kept on this device, and when you are signed in
(a guest name is enough) they go to the Brio Score Center, where you can compare best times and
numbers of won games with other players, for all time, this week (from Monday, UTC) and today
(UTC).</p>
<h2>Help along the way</h2>
<ul>
<li><b>Undo</b> takes back your last removals, step by step, a limited number of times per game.</li>
<li><b>Hints</b> show tiles you can take, and you can ask how many removable pairs are
left. Both are limited per game and cost coins.</li>
<li>A game in progress is saved when you leave and continues when you come back.</li>
<li><b>Challenge</b>: play a deal that another player has finished, and see their average
time on it.</li>
</ul>
)html";
    body += "<h2 id=\"zh\" lang=\"zh\">" + name + " 玩法说明</h2>\n";
    body += R"html(<div lang="zh">
<h2>棋盘</h2>
<p>棋盘共 12 行 12 列，放有 144 张牌：36 种花色，每种 4 张。<b>新局</b>按顺序排好所有牌；
<b>开始</b>后牌被洗乱并逐行翻开，同时中间 38 个格子被清空，组成一个“中”字，剩下 106 张牌参与游戏。</p>
<h2>玩法</h2>
<ul>
<li>系统会抽出一张牌作为<b>当前牌</b>，并用圆圈标出。</li>
<li>点击棋盘上与当前牌同一花色的任意一张牌，位置和顺序都不限，每点一次就消去那一张。</li>
<li>当前牌是该花色的最后一张时，点击它即可将它消去，随后会为你抽出新的当前牌。</li>
<li>注意：同花色的牌还留在棋盘上时点击当前牌，游戏就会结束。在你第一次消牌之前，只会提示这条规则。</li>
<li>清空棋盘即获胜。</li>
</ul>
<h2>成绩</h2>
<p>成绩就是用时，越短越好。提前结束的对局按清除的比例计算完成度。最好成绩保存在本机；登录后（游客名也可以），
成绩会上传到 Brio Score Center，可以和其他玩家比较最快用时和获胜局数，分为总榜、本周（从周一起，UTC）和今日（UTC）。</p>
<h2>辅助功能</h2>
<ul>
<li><b>撤销</b>可以一步一步退回之前的消牌，每局次数有限。</li>
<li><b>提示</b>会标出可以消去的牌，也可以查看还剩多少可消的对子。两者每局次数有限，需要消耗金币。</li>
<li>离开时正在进行的对局会自动保存，回来后继续。</li>
<li><b>挑战</b>：玩一局其他玩家完成过的牌局，并查看他们在这局上的平均用时。</li>
</ul>
</div>
)html";
    return Page(name + " — how to play / 玩法说明", "en", body);
}

void WebPages::Register(httplib::Server& http) {
    http.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
        SendHtml(req, res, HomePage());
    });
    http.Get("/help/kenbo-index.htm", [this](const httplib::Request& req, httplib::Response& res) {
        SendHtml(req, res, HelpPage());
    });
    http.Get("/help/", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/help/kenbo-index.htm");
    });
    // The link the game opens when it does not know its store: "/goto/?23".
    // Other products of the catalogue have no pages here.
    http.Get("/goto/", [](const httplib::Request& req, httplib::Response& res) {
        if (QueryOfTarget(req.target) == std::to_string(kThisProductIndex)) {
            res.set_redirect("/");
        } else {
            res.status = 404;
            res.set_content("Failed: no such product", "text/plain; charset=utf-8");
        }
    });
    http.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
        if (serving_ && !serving_()) {
            res.status = 503;
            res.set_content("Failed: the rank store does not answer", "text/plain; charset=utf-8");
            return;
        }
        res.set_content("ok", "text/plain; charset=utf-8");
    });
}

}  // namespace pellumo::server
