"""A plan file in a few words, for the same-plan table's Python and page legs."""

NAMES = ("square", "mitred", "least-cost", "groups", "length-search")


def fingerprint(plan):
    """Each bar's stock line and length with its pieces' lines, lengths and
    angles in cutting order, and how many pieces are left out."""
    bars = [(bar["stock"]["line"], bar["stock"]["length"],
             [(p["line"], p["length"], p["angle1"], p["angle2"]) for p in bar["pieces"]])
            for bar in plan["bars"]]
    return bars, len(plan["unplaced"])
