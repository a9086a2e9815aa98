#!/usr/bin/env python3
"""Drives the game through its test agent, as a WebDriver test driver would.

Starts the game binary with --agent (headless unless told otherwise), waits for the agent,
then goes from launch through one level to its result popup: it finds the first page, starts a
level from the main page when the game opens there, shoots volleys until the level ends, answers
a revive offer with "no" and waits for the result popup. Python 3 standard library only.

    agent_client.py --binary build/app/tarnwhistle [--port 14813] [--timeout 300] [--keep-window]
"""
import argparse
import http.client
import json
import os
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

# Page and popup names as the game registers them; the first found wins.
FIRST_PAGES = ["PlayPage", "MainPage"]
START_BUTTONS = ["PlayButton", "StartButton", "BtnPlay", "btnPlay", "Play", "Start", "LevelButton"]
RESULT_POPUPS = ["ResultPopup", "ClearPopup", "PackRewardPopup"]
REVIVE_POPUPS = ["RevivePopup", "RevivalPopup"]
NO_BUTTONS = ["NoButton", "CloseButton", "BtnNo", "btnNo", "BtnClose", "btnClose", "No", "Close", "Skip"]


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

    def action(self, name, **params):
        body = json.dumps({"cmd": "action", "action": name, "params": params})
        _, text = self._request("POST", "/action/", body)
        reply = json.loads(text)
        if reply.get("status") != "0":
            raise AgentError("%s failed: %s" % (name, reply.get("value")))
        return reply.get("value")

    def page_source(self):
        return ET.fromstring(self.action("PageSource"))

    def find(self, strategy, selector):
        return self.action("FindElement", strategy=strategy, selector=selector)["ELEMENT"]

    def click(self, element_id):
        self.action("ClickElement", elementId=element_id, x=0, y=0)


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


def click_node(agent, node):
    agent.click(agent.find("xpath", node.get("xpath")))


def play_one_level(agent, timeout):
    root = wait_for("a first page", lambda: first_displayed(agent.page_source(), FIRST_PAGES + RESULT_POPUPS), timeout)
    print("agent_client: first screen", root.get("name"))
    if root.get("name") == "MainPage":
        start = clickable_below(root, START_BUTTONS)
        if start is None:
            raise AgentError("no start button on the main page")
        click_node(agent, start)
        wait_for("the play page", lambda: displayed(agent.page_source(), "PlayPage"), timeout)
    angles = [60, 120, 75, 105, 90, 45, 135, 82, 98]
    shot = 0
    end = time.time() + timeout
    while time.time() < end:
        source = agent.page_source()
        result = first_displayed(source, RESULT_POPUPS)
        if result is not None:
            print("agent_client: level ended with", result.get("name"))
            return result
        revive = first_displayed(source, REVIVE_POPUPS)
        if revive is not None:
            no = clickable_below(revive, NO_BUTTONS)
            if no is not None:
                click_node(agent, no)
        elif agent.action("CallStatic", **{"class": "GameManager", "method": "Shoot", "p1": str(angles[shot % len(angles)])}) == "True":
            shot += 1
        time.sleep(0.1)
    raise AgentError("the level did not end in time")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", help="the game executable (started with --agent); omit to use a running game")
    ap.add_argument("--port", type=int, default=14813)
    ap.add_argument("--timeout", type=float, default=300)
    ap.add_argument("--keep-window", action="store_true", help="do not force the headless video driver")
    ap.add_argument("extra", nargs="*", help="further arguments for the game")
    args = ap.parse_args()

    game = None
    if args.binary:
        env = dict(os.environ)
        if not args.keep_window:
            env.setdefault("SDL_VIDEODRIVER", "offscreen")
            env.setdefault("SDL_AUDIODRIVER", "dummy")
        game = subprocess.Popen([args.binary, "--agent"] + args.extra, env=env)
    agent = Agent(args.port)
    try:
        wait_for("the agent", lambda: agent.alive() or (game is not None and game.poll() is not None and
                                                         sys.exit("agent_client: the game ended early")), 60)
        commands = json.loads(agent.action("GetCommandList"))["commands"]
        names = [n for n in commands.split(", ") if n]
        if len(names) != 26:
            raise AgentError("expected 26 commands, got %d" % len(names))
        play_one_level(agent, args.timeout)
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


if __name__ == "__main__":
    sys.exit(main())
