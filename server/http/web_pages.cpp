// SPDX-License-Identifier: Apache-2.0
#include "server/http/web_pages.h"

#include <httplib.h>

#include "server/http/byte_ranges.h"
#include "server/http/query.h"

namespace pellumo::server {

namespace {

// Builds the web pages as strings and answers their routes. HomePage and HelpPage put a body
// together, Page wraps it in the document frame, and SendHtml sends it with its headers, whole or
// as one byte range. Register ties these to paths; the redirects and the health answer skip
// SendHtml. Product text is escaped once, when a page starts, because Page inserts what it gets as
// it stands. Pages are built anew for each request, from members that are set in the constructor
// and not changed here afterwards.
constexpr const char* kStyle = R"css(
body { font-family: sans-serif; max-width: 46em; margin: 2em auto; padding: 0 1em;
       line-height: 1.5; color: #222; background: #fbf8f1; }
h1 { color: #8a1c1c; } h2 { border-bottom: 1px solid #d9cfbb; }
nav a { margin-right: 1em; }
)css";

// Inserts title, lang and body unchanged, so a caller escapes plain text first and passes body as
// finished markup. The style sheet is written into the page because SendHtml's policy lets the
// browser fetch none.
std::string Page(const std::string& title, const std::string& lang, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"" + lang +
           "\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           title + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n" + body +
           "</body>\n</html>\n";
}

// Needs the full page in html, even for a range, since the range is chosen and cut by its byte
// size. The headers set before the switch go out with all three outcomes. httplib runs Get
// handlers for HEAD requests too, which is why the method is checked before a range is considered.
void SendHtml(const httplib::Request& req, httplib::Response& res, const std::string& html) {
    constexpr const char* kType = "text/html; charset=utf-8";
    // Blocks scripts, images, fonts and fetched styles; the one exception is for the style element
    // that Page writes. A page that gains an image or a script will not show or run it until this
    // policy names its source.
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    // Instead of the server's "no-store", not besides it.
    res.headers.erase("Cache-Control");
    // set_header adds to a multimap and replaces nothing, so without the erase both values would
    // be sent. Caches may keep a page for an hour, so an edited text can take that long to reach a
    // reader.
    res.set_header("Cache-Control", "public, max-age=3600");
    res.set_header("Accept-Ranges", "bytes");
    // A range is for GET alone; a page has no validator an If-Range could
    // match, and two Range headers are no range at all.
    const RangeChoice range = req.method == "GET" && !req.has_header("If-Range") &&
                                      req.get_header_value_count("Range") == 1
                                  ? ChooseRange(req.get_header_value("Range"), html.size())
                                  : RangeChoice{};
    // The cases that send no page slice differ in status as well as body: only a part or a refused
    // range sets one here, a whole page leaves it to httplib.
    switch (range.kind) {
        case RangeChoice::Kind::kWhole:
            res.set_content(html, kType);
            break;
        case RangeChoice::Kind::kPart:
            res.status = 206;
            // Takes the size of the whole page, not of the slice: the first 100 bytes of a
            // 5000-byte page are, in HTTP's form, bytes 0-99/5000.
            res.set_header("Content-Range", ContentRange(range, html.size()));
            // The cut counts bytes, not characters, so it may split a Chinese character, which
            // takes three bytes in UTF-8. That is right for a range: the client joins the parts
            // byte by byte.
            res.set_content(html.substr(range.first, range.length), kType);
            break;
        case RangeChoice::Kind::kUnsatisfiable:
            res.status = 416;
            res.set_header("Content-Range", ContentRange(range, html.size()));
            // The body is not empty, so the server's error handler leaves this text in place. It
            // begins with "Failed" like the other error answers.
            res.set_content("Failed: no such part of the page", "text/plain; charset=utf-8");
            break;
    }
}

}  // namespace

// Works in one pass over the input, so the ampersands it writes are not escaped again: a<b becomes
// a&lt;b. Calling it on its own output would turn that into a&amp;lt;b, so escape a text exactly
// once. An empty text stays empty.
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
            // Both quote marks are replaced so that the result can also stand inside a quoted
            // attribute value, not just between tags.
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so they match no case
            // and pass through whole.
            default:
                out.push_back(c);
        }
    }
    return out;
}

// Takes product as plain text; each page escapes it for itself. An empty serving is allowed and
// leaves /health with nothing to ask.
WebPages::WebPages(std::string product, std::function<bool()> serving)
    : product_(std::move(product)), serving_(std::move(serving)) {}

// The escaped name serves both the title and the heading. The links rely on the help path in
// Register and on the id "zh" that HelpPage gives its Chinese heading.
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

// Playing without a pointer or without seeing the screen, in each language
// the game speaks: the keys and the options that serve it.
std::string WebPages::AccessibilitySection() {
    // Fixed markup with no product name in it, so nothing needs escaping. The same keys and
    // options are described three times, in English, Simplified and Traditional Chinese, so a
    // changed key has to be changed in each. HelpPage links to the id "access".
    return R"html(<h2 id="access">Playing by keyboard, controller and speech</h2>
<p>Everything can be reached without a pointer, and no key has to be held or pressed together
with another (Ctrl+Z is only a second key for Undo).</p>
<table>
<tr><th>Key</th><th>What it does</th></tr>
<tr><td>Arrows</td><td>Move the focus ring over the board's cells; past an edge it comes back at the
other. In a dialog or a screen they move between its buttons.</td></tr>
<tr><td>Return, Space</td><td>Tap the cell under the ring, exactly as a finger would; in a dialog,
press the focused button (the first answer holds the focus when a dialog opens).</td></tr>
<tr><td>Tab, Shift+Tab</td><td>Move to the next or previous button of a dialog or screen.</td></tr>
<tr><td>N, S, E</td><td>New, Start, End.</td></tr>
<tr><td>U, Ctrl+Z</td><td>Undo.</td></tr>
<tr><td>H</td><td>Hint.</td></tr>
<tr><td>P</td><td>Pause the game in play (the board is covered and the clock stops); P again
resumes.</td></tr>
<tr><td>T</td><td>Say the time of the game in play (with speech on).</td></tr>
<tr><td>F1</td><td>This help.</td></tr>
<tr><td>F11</td><td>Full screen.</td></tr>
<tr><td>Escape</td><td>Back: closes a dialog or a screen, or asks whether to quit.</td></tr>
</table>
<p>The toolbar's buttons show their keys when the pointer rests on them. A game controller plays
the same way: the d-pad moves, A taps or presses, B is Back and Start is Start.</p>
<p><b>Speech</b> (the preference <code>speech</code>): the game says the focused cell and its tile,
the current kind and how many of it are left, and each removal, through Speech Dispatcher when it
is installed; without it the game stays silent.</p>
<p><b>Tile colours for colour vision</b> (in the options): the suits take colours that stay apart
under every common kind of colour blindness. The current tile always carries a shape beside its
circle, and the Time button shows how many of its kind are left, so nothing is told by colour
alone.</p>
<p>In the options, for time and motion: <b>Pause when you leave the window</b>; <b>Hide the clock
during play</b> (the time is still taken and shown at the end); <b>Relaxed play</b> from the next
Start, with no clock and no scores sent; <b>Reduce motion</b>, which stills the current tile's pulse
and turns flips and explosions into short fades.</p>
<h3 id="access-zh" lang="zh-Hans">键盘、手柄与语音</h3>
<div lang="zh-Hans">
<p>不用鼠标或触摸也能完成所有操作，不需要按住任何键，也不需要同时按两个键（Ctrl+Z 只是撤销的另一个按键）。</p>
<ul>
<li>方向键：在棋盘的格子间移动焦点框，越过边缘后从另一边回来；在对话框和界面中，在按钮之间移动。</li>
<li>回车、空格：像手指一样点击焦点框下的格子；在对话框中按下有焦点的按钮（对话框打开时焦点在第一个答案上）。</li>
<li>Tab、Shift+Tab：移到对话框或界面的下一个、上一个按钮。</li>
<li>N 新局，S 开始，E 结束，U 或 Ctrl+Z 撤销，H 提示，P 暂停（再按一次继续），T 读出当前用时（开启语音时），F1 帮助，F11 全屏，Esc 返回。</li>
</ul>
<p>鼠标停在工具栏按钮上时会显示它的按键。游戏手柄同样可以玩：十字键移动，A 点击或按下，B 返回，Start 开始。</p>
<p><b>语音</b>（偏好设置 <code>speech</code>）：通过 Speech Dispatcher 读出焦点所在的格子和牌、当前花色及剩余张数、每次消牌；未安装时游戏保持安静。</p>
<p><b>色觉友好的牌面颜色</b>（设置中）：各花色换用在常见色盲下也能区分的颜色。当前牌除圆圈外始终带有一个形状标记，计时按钮上显示同花色还剩几张，任何信息都不只靠颜色表达。</p>
<p>设置中与时间和动画有关的选项：<b>窗口失去焦点或最小化时暂停</b>；<b>游戏中隐藏计时</b>（仍然计时，结束时显示）；<b>休闲游戏</b>（从下次开始起不计时，不提交成绩）；<b>减少动画</b>（当前牌不再脉动，翻牌和爆炸改为短暂淡入淡出）。</p>
</div>
<h3 id="access-zh-hant" lang="zh-Hant">鍵盤、手把與語音</h3>
<div lang="zh-Hant">
<p>不用滑鼠或觸控也能完成所有操作，不需要按住任何鍵，也不需要同時按兩個鍵（Ctrl+Z 只是復原的另一個按鍵）。</p>
<ul>
<li>方向鍵：在棋盤的格子間移動焦點框，越過邊緣後從另一邊回來；在對話框和畫面中，在按鈕之間移動。</li>
<li>Enter、空白鍵：像手指一樣點擊焦點框下的格子；在對話框中按下有焦點的按鈕（對話框打開時焦點在第一個答案上）。</li>
<li>Tab、Shift+Tab：移到對話框或畫面的下一個、上一個按鈕。</li>
<li>N 新局，S 開始，E 結束，U 或 Ctrl+Z 復原，H 提示，P 暫停（再按一次繼續），T 讀出目前用時（開啟語音時），F1 說明，F11 全螢幕，Esc 返回。</li>
</ul>
<p>滑鼠停在工具列按鈕上時會顯示它的按鍵。遊戲手把同樣可以玩：十字鍵移動，A 點擊或按下，B 返回，Start 開始。</p>
<p><b>語音</b>（偏好設定 <code>speech</code>）：透過 Speech Dispatcher 讀出焦點所在的格子和牌、目前花色及剩餘張數、每次消牌；未安裝時遊戲保持安靜。</p>
<p><b>色覺友善的牌面顏色</b>（設定中）：各花色改用在常見色盲下也能分辨的顏色。目前的牌除圓圈外始終帶有一個形狀標記，計時按鈕上顯示同花色還剩幾張，任何資訊都不只靠顏色表達。</p>
<p>設定中與時間和動畫有關的選項：<b>視窗失去焦點或最小化時暫停</b>；<b>遊戲中隱藏計時</b>（仍然計時，結束時顯示）；<b>休閒遊戲</b>（從下次開始起不計時，不提交成績）；<b>減少動畫</b>（目前的牌不再脈動，翻牌和爆炸改為短暫淡入淡出）。</p>
</div>
)html";
}

// Appends the parts in reading order: English rules, Chinese rules, then the accessibility
// section. The raw strings cannot hold a variable, so the body is split wherever the name goes in.
std::string WebPages::HelpPage() const {
    const std::string name = HtmlEscape(product_);
    std::string body;
    body += "<h1>" + name + " — how to play</h1>\n";
    body +=
        "<nav><a href=\"/\">Home</a><a href=\"#zh\">中文</a>"
        "<a href=\"#access\">Keyboard and speech</a></nav>\n";
    // The figures depend on each other: 12 x 12 cells and 36 x 4 tiles both give 144, and 144 - 38
    // leaves 106. They are repeated in the Chinese text below.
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
    // This heading stands outside the div that follows, so it carries its own lang. Its id is the
    // target of links here and on the home page.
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
    // Added after the Chinese div is closed, because this section starts in English and marks its
    // own Chinese parts.
    body += AccessibilitySection();
    return Page(name + " — how to play / 玩法说明", "en", body);
}

// The handlers keep a pointer to this object, so it must live as long as the server can call them.
// httplib matches the whole path without the query, so "/help/" does not catch the paths below it.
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
        // Compares text, not numbers: a query of "23" matches, while "023" or "23&a=1" gets the
        // 404. The index stands alone with no key, so it is taken from the query text of the
        // target.
        if (QueryOfTarget(req.target) == std::to_string(kThisProductIndex)) {
            res.set_redirect("/");
        } else {
            res.status = 404;
            res.set_content("Failed: no such product", "text/plain; charset=utf-8");
        }
    });
    // Does not go through SendHtml, so the server's default "no-store" stays and a proxy sees the
    // present state, not a cached one.
    http.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
        // Calling an empty std::function throws, so it is tested first. The check runs on
        // httplib's worker threads, so it must allow several calls at once.
        if (serving_ && !serving_()) {
            res.status = 503;
            res.set_content("Failed: the rank store does not answer", "text/plain; charset=utf-8");
            // Without this return the "ok" below would replace the failure text while the status
            // stayed 503.
            return;
        }
        res.set_content("ok", "text/plain; charset=utf-8");
    });
}

}  // namespace pellumo::server
