"""Prints the demo's closing table: each notice with its final status and the text the
simulated chat service received, then the summary message sent to the company."""
import csv
import json
import sys

STATUS = {"F": "F sent", "C": "C cancelled", "A": "A pending"}


def shorten(text, width=70):
    text = text.replace("\n", " / ")
    return text if len(text) <= width else text[: width - 1] + "…"


def main(notices_path, messages_path, company_number):
    with open(messages_path, encoding="utf-8") as f:
        data = json.load(f)
    messages = data.get("messages", data) if isinstance(data, dict) else data
    received = {}
    for m in messages:
        received.setdefault(m.get("to", ""), []).append(m.get("body") or m.get("caption") or "")
    with open(notices_path, encoding="utf-8") as f:
        rows = list(csv.reader(f, delimiter="\t"))[1:]
    print(f"{'notice':>6}  {'customer':<24} {'phone':<17} {'status':<12} text received by the service")
    for codigo, nome, fone, status, chat_id in rows:
        texts = received.get(chat_id, []) if chat_id not in ("", "0") else []
        text = shorten(texts[0]) if texts else "-"
        print(f"{codigo:>6}  {nome[:24]:<24} {fone:<17} {STATUS.get(status, status):<12} {text}")
    summary = [t for to, ts in received.items() if to.startswith(company_number) for t in ts]
    print()
    print("summary to the company:", shorten(summary[-1], 200) if summary else "(none)")


if __name__ == "__main__":
    main(*sys.argv[1:4])
