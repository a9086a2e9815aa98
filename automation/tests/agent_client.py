#!/usr/bin/env python3
"""Drives the game through its test agent, as a WebDriver test driver would.

Starts the game binary with --agent (headless, on a fresh data folder of its own unless told
otherwise), waits for the agent, then plays from launch through one level and its result popup:
it answers the consent screens of a first launch, starts a level from the main page when the
game opens there, shoots volleys until the level ends, answers a revive offer with "no thanks",
closes any full-screen ad, waits for the result popup and leads on from it to the next level.
Every step reads the page source and clicks what it finds by its xpath. Python 3 standard
library only.

    agent_client.py --binary build/app/tarnwhistle [--port 14813 | --free-port] [--timeout 300]
                    [--data-dir DIR] [--keep-window] [-- further game arguments]

--free-port starts the game on a port nothing else uses (a test run's TW_AGENT_PORT), so a test
collides with no other game or test on the machine.
"""
import argparse
import http.client
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

# Page and popup names as the game registers them; the first found wins.
MAIN_PAGES = ["MainPage"]
PLAY_PAGES = ["PlayPage"]
START_BUTTONS = ["PlayButton", "StartButton", "BtnPlay", "btnPlay", "Play", "Start", "LevelButton"]
RESULT_POPUPS = ["ResultPopup", "ClearPopup", "PackRewardPopup"]
REVIVE_POPUPS = ["RevivePopup", "RevivalPopup"]
NO_BUTTONS = ["NoThanks", "NoButton", "BtnNo", "btnNo", "No", "Close", "CloseButton", "BtnClose", "Skip"]
NEXT_BUTTONS = ["Next", "NextButton", "Play", "Retry", "Replay", "Close"]
CONSENT_ROOTS = ["QVConsent"]
CONSENT_BUTTONS = ["StartButton", "Start", "Agree", "Accept", "OK", "Confirm", "Close"]
AD_ROOTS = ["DesktopFullScreenAd"]


class AgentError(Exception):
    pass


class Agent:
    def __init__(self, port, host="127.0.0.1"):
        self.host, self.port = host, port

    def _request(self, method, path, body=None):
        conn = http.client.HTTPConnection(self.host, self.port, timeout=60)
        try:
            headers = {"Content-Type": "application/json; charset=utf-8"} if body is not None else {}
            conn.request(method, path, body=body.encode("utf-8") if body is not None else None, headers=headers)
            res = conn.getresponse()
            return res.status, res.read().decode("utf-8")
        finally:
            conn.close()

    def alive(self):
        try:
            status, text = self._request("GET", "/alive")
            return status == 200 and text == "Appium-Ovix Socket Server Ready"
        except OSError:
            return False

    def action(self, command, **params):
        body = json.dumps({"cmd": "action", "action": command, "params": params})
        _, text = self._request("POST", "/action/", body)
        reply = json.loads(text)
        if reply.get("status") != "0":
            raise AgentError("%s failed: %s" % (command, reply.get("value")))
        return reply.get("value")

    def page_source(self):
        return ET.fromstring(self.action("PageSource"))

    def find(self, strategy, selector):
        return self.action("FindElement", strategy=strategy, selector=selector)["ELEMENT"]

    def click(self, element_id):
        self.action("ClickElement", elementId=element_id, x=0, y=0)

    def reflect(self, element_id, name):
        return self.action("ElementReflection", elementId=element_id, type="property", name=name)


def displayed(root, name):
    """The displayed page-source element of that object name, or None."""
    for node in root.iter():
        if node.get("name") == name and node.get("displayed") == "true":
            return node
    return None


def first_displayed(root, names):
    for n in names:
        node = displayed(root, n)
        if node is not None:
            return node
    return None


def clickable_below(node, names):
    """The first clickable element below `node` whose name is one of `names` (case-insensitive match
    also on a part of the name), in page-source order."""
    wanted = [n.lower() for n in names]
    candidates = [e for e in node.iter() if e.get("clickable") == "true" and e.get("displayed") == "true"]
    for w in wanted:
        for e in candidates:
            if e.get("name", "").lower() == w:
                return e
    for w in wanted:
        for e in candidates:
            if w in e.get("name", "").lower():
                return e
    return None


def wait_for(what, predicate, timeout):
    end = time.time() + timeout
    while time.time() < end:
        got = predicate()
        if got is not None and got is not False:
            return got
        time.sleep(0.2)
    raise AgentError("timed out waiting for " + what)


def click_node(agent, node, component=""):
    """Clicks a page-source element through its xpath (the path the page source gave), then waits
    until the click has taken effect: the element has left the screen or the screen has changed.

    The page source is a picture of one frame: a popup that was answered a moment ago may still be
    in it during its leaving animation, and be gone a frame later. So a second look never clicks
    an element of a screen that is already leaving, and an element that vanished between the
    picture and the click counts as the page having moved on, not as a failure."""
    xpath = node.get("xpath")
    before = screen_names(agent.page_source())
    try:
        agent.click(agent.find("xpath", xpath + (":" + component if component else "")))
    except AgentError as e:
        if "Could not find" not in str(e):
            raise
        print("agent_client: %s left before the click" % xpath)
        return False

    def moved_on():
        source = agent.page_source()
        still = [e for e in source.iter() if e.get("xpath") == xpath and e.get("displayed") == "true"]
        return not still or screen_names(source) != before
    try:
        wait_for("the click on %s to take effect" % xpath, moved_on, 3)
    except AgentError:
        pass  # a button that leaves its screen as it was (a toggle, a refused press)
    return True


def screen_names(source):
    """The displayed pages, popups and overlays: the page source's top elements and their children."""
    names = []
    for top in source:
        if top.get("displayed") == "true":
            names.append(top.get("name"))
            names += [c.get("name") for c in top if c.get("displayed") == "true"]
    return names


def answer_consent(agent, consent):
    """Ticks every consent check box that is still off, then presses the screen's start button."""
    for box in [e for e in consent.iter() if e.get("checkable") == "true" and e.get("displayed") == "true"]:
        toggle = agent.find("xpath", box.get("xpath") + ":Toggle")
        if agent.reflect(toggle, "isOn") != "True":
            print("agent_client: consent: ticks", box.get("name"))
            agent.click(toggle)
    button = clickable_below(consent, CONSENT_BUTTONS)
    if button is None:
        return  # the screen is on its way out
    print("agent_client: consent: presses", button.get("name"))
    click_node(agent, button)


def close_ad(agent, ad):
    close = clickable_below(ad, ["Close"])
    if close is not None:
        print("agent_client: closes the full-screen ad")
        click_node(agent, close)


def play_one_level(agent, timeout):
    """From whatever the game shows to the result popup of one level; returns that popup's node."""
    angles = [60, 120, 75, 105, 90, 45, 135, 82, 98]
    shot = 0
    seen = set()
    end = time.time() + timeout
    while time.time() < end:
        source = agent.page_source()
        consent = first_displayed(source, CONSENT_ROOTS)
        ad = first_displayed(source, AD_ROOTS)
        result = first_displayed(source, RESULT_POPUPS)
        revive = first_displayed(source, REVIVE_POPUPS)
        main = first_displayed(source, MAIN_PAGES)
        play = first_displayed(source, PLAY_PAGES)
        for node, what in ((consent, "consent"), (main, "main page"), (play, "play page")):
            if node is not None and what not in seen:
                seen.add(what)
                print("agent_client: sees the", what)
        if consent is not None:
            answer_consent(agent, consent)
        elif ad is not None:
            close_ad(agent, ad)
        elif result is not None:
            print("agent_client: the level ended with", result.get("name"))
            return result
        elif revive is not None:
            no = clickable_below(revive, NO_BUTTONS)
            if no is not None:
                print("agent_client: answers the revive offer with", no.get("name"))
                click_node(agent, no)
        elif main is not None and play is None:
            start = clickable_below(main, START_BUTTONS)
            if start is not None:  # none yet while the page comes in
                click_node(agent, start)
        elif play is not None:
            if agent.action("CallStatic", **{"class": "GameManager", "method": "Shoot",
                                             "p1": str(angles[shot % len(angles)])}) == "True":
                shot += 1
        time.sleep(0.1)
    raise AgentError("the level did not end in time")


def lead_on(agent, result, timeout):
    """Presses the result popup's way on (the next level, or the level again) and waits until a
    level is up on the play page again. A popup takes no press while it is still coming in, so the
    press is repeated until the popup leaves; its close button is used only when no way on comes."""
    name = result.get("name")
    patience = time.time() + 10
    end = time.time() + timeout
    while time.time() < end:
        source = agent.page_source()
        ad = first_displayed(source, AD_ROOTS)
        popup = displayed(source, name)
        if ad is not None:
            close_ad(agent, ad)
        elif popup is not None:
            button = clickable_below(popup, [n for n in NEXT_BUTTONS if n != "Close"])
            if button is None and time.time() > patience:
                button = clickable_below(popup, ["Close"])
            if button is not None:
                print("agent_client: presses", button.get("name"), "on the result popup")
                click_node(agent, button)
        elif first_displayed(source, REVIVE_POPUPS) is None:
            page = first_displayed(source, PLAY_PAGES)
            info = displayed(page, "LevelInfo") if page is not None else None
            if info is not None:
                try:
                    level = agent.action("GetElementText", elementId=agent.find("xpath", info.get("xpath")))
                except AgentError as e:
                    if "Could not find" not in str(e):
                        raise
                    level = ""
                if level:
                    print("agent_client: the play page shows", level)
                    return
        time.sleep(0.2)
    raise AgentError("timed out waiting for the next level")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", help="the game executable (started with --agent); omit to use a running game")
    ap.add_argument("--port", type=int, default=14813)
    ap.add_argument("--free-port", action="store_true", help="start the game on a free port (test runs)")
    ap.add_argument("--timeout", type=float, default=300)
    ap.add_argument("--data-dir", help="the game's data folder (default: a fresh one, removed afterwards)")
    ap.add_argument("--keep-window", action="store_true", help="draw a window instead of running headless")
    ap.add_argument("extra", nargs="*", help="further arguments for the game")
    args = ap.parse_args()

    game = None
    fresh = None
    if args.binary:
        env = dict(os.environ)
        if args.free_port:
            with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
                s.bind(("127.0.0.1", 0))
                args.port = s.getsockname()[1]
            env["TW_TEST"] = "1"
            env["TW_AGENT_PORT"] = str(args.port)
        command = [args.binary, "--agent"]
        if not args.keep_window:
            env.setdefault("SDL_VIDEODRIVER", "offscreen")
            env.setdefault("SDL_AUDIODRIVER", "dummy")
            command.append("--headless")
        data_dir = args.data_dir
        if data_dir is None and "--data-dir" not in args.extra:
            fresh = data_dir = tempfile.mkdtemp(prefix="agent_client_")
        if data_dir is not None:
            command += ["--data-dir", data_dir]
        game = subprocess.Popen(command + args.extra, env=env)
    agent = Agent(args.port)
    try:
        wait_for("the agent", lambda: agent.alive() or (game is not None and game.poll() is not None and
                                                         sys.exit("agent_client: the game ended early")), 60)
        commands = json.loads(agent.action("GetCommandList"))["commands"]
        names = [n for n in commands.split(", ") if n]
        if len(names) != 26:
            raise AgentError("expected 26 commands, got %d" % len(names))
        result = play_one_level(agent, args.timeout)
        lead_on(agent, result, args.timeout)
        print("agent_client: ok")
        return 0
    except AgentError as e:
        print("agent_client: FAILED:", e, file=sys.stderr)
        return 1
    finally:
        if game is not None:
            game.terminate()
            try:
                game.wait(10)
            except subprocess.TimeoutExpired:
                game.kill()
        if fresh is not None:
            shutil.rmtree(fresh, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
