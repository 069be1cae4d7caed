"""Writes Hearthstone Power.log text: entity model, indentation, packets and their echoes.

The game prints each batch of power events twice: once as it arrives
(GameState.DebugPrintPower) and once as the client plays it back
(PowerTaskList.DebugPrintPower), with bookkeeping lines of other components
around the copy. PowerLog keeps the entities so that every descriptor shows the
entity as it is just before the change that the line reports.
"""

from contextlib import contextmanager

UNKNOWN = "UNKNOWN ENTITY [cardType=INVALID]"
EFFECT = "EffectCardId=System.Collections.Generic.List`1[System.String]"


class Entity:
    """One game entity as the log shows it."""

    def __init__(self, eid, card_id, name, controller, zone):
        self.eid = eid
        self.card_id = card_id
        self.name = name
        self.controller = controller
        self.zone = zone
        self.zone_pos = 0
        self.tags = {}
        self.hidden = card_id == ""
        self.word = None  # GameEntity and players are named by a word in TAG_CHANGE lines

    def descriptor(self):
        name = UNKNOWN if self.hidden else self.name
        return (f"[entityName={name} id={self.eid} zone={self.zone} zonePos={self.zone_pos} "
                f"cardId={self.card_id} player={self.controller}]")

    def int_tag(self, tag, default=0):
        try:
            return int(self.tags.get(tag, default))
        except ValueError:
            return default


class Clock:
    """Wall-clock time of day in 100 ns ticks, printed the way the game prints it."""

    def __init__(self, text):
        hms, frac = text.split(".")
        h, m, s = (int(x) for x in hms.split(":"))
        self.ticks = ((h * 60 + m) * 60 + s) * 10_000_000 + int(frac.ljust(7, "0"))

    def advance_ms(self, ms):
        self.ticks += int(ms * 10_000)

    def text(self):
        total_s, frac = divmod(self.ticks, 10_000_000)
        m_total, s = divmod(total_s, 60)
        h, m = divmod(m_total, 60)
        return f"{h % 24:02d}:{m:02d}:{s:02d}.{frac:07d}"


class PowerLog:
    """Collects log lines; power lines are gathered into packets and echoed on flush."""

    def __init__(self, start_time):
        self.clock = Clock(start_time)
        self.lines = []
        self.packet = []
        self.depth = 0
        self.entities = {}
        self.task_list = 0

    # ---- raw lines -------------------------------------------------------------------
    def other(self, component, text):
        """A line of a component that is not one of the two power printers."""
        self.flush()
        self.lines.append(f"D {self.clock.text()} {component} - {text}")

    def _power(self, text, extra_indent=0):
        self.packet.append("    " * (self.depth + extra_indent) + text)

    def flush(self, echo_delay_ms=6):
        """Ends a packet: prints it as GameState, then its PowerTaskList copy."""
        if not self.packet:
            return
        stamp = self.clock.text()
        heads = sum(1 for t in self.packet if not t.lstrip().startswith(("tag=", "Info[", "Source =",
                                                                         "Targets[")))
        if self.task_list:  # the log's first line is the game's creation itself
            self.lines.append(f"D {stamp} GameState.DebugPrintPowerList() - Count={heads}")
        for text in self.packet:
            self.lines.append(f"D {stamp} GameState.DebugPrintPower() - {text}")
        self.clock.advance_ms(echo_delay_ms)
        stamp = self.clock.text()
        self.task_list += 1
        tid = self.task_list
        self.lines.append(f"D {stamp} PowerTaskList.DebugDump() - ID={tid} ParentID=0 "
                          f"PreviousID={tid - 1} TaskCount={heads}")
        self.lines.append(f"D {stamp} PowerTaskList.DebugDump() - Block Start=(null)")
        for text in self.packet:
            self.lines.append(f"D {stamp} PowerTaskList.DebugPrintPower() - {text}")
        self.lines.append(f"D {stamp} PowerTaskList.DebugDump() - Block End=(null)")
        self.lines.append(f"D {stamp} PowerProcessor.PrepareHistoryForCurrentTaskList() - "
                          f"m_currentTaskList={tid}")
        self.lines.append(f"D {stamp} PowerProcessor.EndCurrentTaskList() - m_currentTaskList={tid}")
        self.packet = []

    def wait(self, ms):
        """Time passes between two packets (the player thinks, an animation plays)."""
        self.flush()
        self.clock.advance_ms(ms)

    # ---- entities --------------------------------------------------------------------
    def new_entity(self, eid, card_id, name, controller, zone):
        assert eid not in self.entities, f"entity {eid} created twice"
        ent = Entity(eid, card_id, name, controller, zone)
        self.entities[eid] = ent
        return ent

    def _apply(self, ent, tag, value):
        ent.tags[tag] = str(value)
        if tag == "ZONE":
            ent.zone = str(value)
        elif tag == "ZONE_POSITION":
            ent.zone_pos = int(value)
        elif tag == "CONTROLLER":
            ent.controller = int(value)

    def _block_tags(self, ent, tags):
        for tag, value in tags:
            self._power(f"tag={tag} value={value}", extra_indent=1)
            self._apply(ent, tag, value)

    def create_game_entity(self, eid, tags):
        ent = self.new_entity(eid, "", "GameEntity", 0, "PLAY")
        ent.hidden = False
        ent.word = "GameEntity"
        self._power(f"GameEntity EntityID={eid}", extra_indent=1)
        for tag, value in tags:
            self._power(f"tag={tag} value={value}", extra_indent=2)
            self._apply(ent, tag, value)
        return ent

    def create_player(self, eid, player_id, account, name, tags):
        ent = self.new_entity(eid, "", name, player_id, "PLAY")
        ent.hidden = False
        ent.word = name
        self._power(f"Player EntityID={eid} PlayerID={player_id} "
                    f"GameAccountId=[hi={account[0]} lo={account[1]}]", extra_indent=1)
        for tag, value in tags:
            self._power(f"tag={tag} value={value}", extra_indent=2)
            self._apply(ent, tag, value)
        return ent

    def full_entity(self, eid, card_id, name, tags):
        """FULL_ENTITY - Creating; tags must hold CONTROLLER and ZONE."""
        t = dict(tags)
        ent = self.new_entity(eid, card_id, name, int(t["CONTROLLER"]), t["ZONE"])
        self._power(f"FULL_ENTITY - Creating ID={eid} CardID={card_id}")
        self._block_tags(ent, tags)
        return ent

    def show_entity(self, ent, card_id, name, tags):
        """SHOW_ENTITY: the game reveals what a hidden entity is."""
        self._power(f"SHOW_ENTITY - Updating Entity={ent.descriptor()} CardID={card_id}")
        ent.card_id = card_id
        ent.name = name
        ent.hidden = False
        self._block_tags(ent, tags)

    def hide_entity(self, ent, zone):
        self._power(f"HIDE_ENTITY - Entity={ent.descriptor()} tag=ZONE value={zone}")
        ent.card_id = ""

    def tag(self, target, tag, value, def_change=False):
        """TAG_CHANGE on an entity (descriptor), GameEntity or a player's name."""
        if isinstance(target, Entity):
            shown = target.word or target.descriptor()
            self._apply(target, tag, value)
        else:
            shown = target
        tail = " DEF CHANGE" if def_change else " "
        self._power(f"TAG_CHANGE Entity={shown} tag={tag} value={value}{tail}")

    def meta(self, meta, data, infos):
        self._power(f"META_DATA - Meta={meta} Data={data} InfoCount={len(infos)}")
        for i, info in enumerate(infos):
            shown = info.descriptor() if isinstance(info, Entity) else str(info)
            self._power(" " * 12 + f"Info[{i}] = {shown}")

    @contextmanager
    def block(self, block_type, source, effect_index=0, trigger_keyword="TAG_NOT_SET"):
        if isinstance(source, Entity):
            shown = source.word or source.descriptor()
        else:
            shown = source
        # Trigger blocks end with their keyword; the other kinds end with a blank.
        tail = f" TriggerKeyword={trigger_keyword}" if block_type == "TRIGGER" else " "
        self._power(f"BLOCK_START BlockType={block_type} Entity={shown} {EFFECT} "
                    f"EffectIndex={effect_index} Target=0 SubOption=-1{tail}")
        self.depth += 1
        try:
            yield
        finally:
            self.depth -= 1
            self._power("BLOCK_END")

    @contextmanager
    def sub_spell(self, prefab, source, targets=()):
        self._power(f"SUB_SPELL_START - SpellPrefabGUID={prefab} Source={source.eid} "
                    f"TargetCount={len(targets)}")
        self._power(" " * 18 + f"Source = {source.descriptor()}")
        for i, t in enumerate(targets):
            self._power(" " * 18 + f"Targets[{i}] = {t.descriptor()}")
        self.depth += 1
        try:
            yield
        finally:
            self.depth -= 1
            self._power("SUB_SPELL_END")

    def text(self):
        self.flush()
        return "".join(line + "\r\n" for line in self.lines)
