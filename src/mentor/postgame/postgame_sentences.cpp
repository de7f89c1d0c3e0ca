/*
 * Holds the wording of the post-game remarks and picks and fills a sentence for the caller. The
 * texts sit in constant tables indexed by rating band and, depending on the table, by the timing
 * of a defeat and by a variant. CourseSentence, HistorySentence and StreakSentence turn a table
 * code and indices into a pattern, and FormatSentence replaces its "%s" and "%d" in order from a
 * typed argument list. For course sentences that list comes from CourseArguments, which must be
 * asked with the same table, band, timing and variant as the pattern. Placeholders and argument
 * lists are tied by position, so wording and code change together.
 */
#include "mentor/postgame/postgame_sentences.h"

#include <cstddef>

namespace qv {

namespace {

// Won games: praise grows with the opponent's strength, a tease follows an
// easy win. [band][variant]
const BandSentences kWonDisputed = {{
    {"You won, despite some counterattacks from %s. Well done!",
     "A hard-fought game against %s, and the win is yours. Nicely done!",
     "%s made you work for every point, but you came out on top. Good job!"},
    {"Great win - and a lively game against a stronger opponent, as well!",
     "%s is rated %d, you %d - and still you won this see-saw battle. Great!",
     "A stronger opponent, a game full of ups and downs, and a victory for you. Excellent!"},
    {"An expected victory, but the game was more disputed than expected.",
     "You won, as the ratings said you would - but %s did not make it easy.",
     "A win against the lower rated %s, though it took more effort than it should have."},
    {"Splendid victory against the much better rated %s, in a hard fought game. "
     "Congratulations!",
     "%s (rating %d) against you (rating %d), a fierce fight, and you won. Superb!",
     "Beating a much stronger opponent in such a disputed game is a real achievement. Bravo!"},
    {"You won. The game was quite disputed, though, and %s had the upper hand for a few moves.",
     "A win, yes - but against a much weaker opponent the game should not have swung back and "
     "forth like that.",
     "You beat %s in the end, but a %d-rated player gave you far too much trouble."},
}};

// CourseArguments passes the name and then the user's rating minus the opponent's. A "%d"
// therefore belongs only in bands 2 and 4, where the opponent is the weaker one and the difference
// is positive: with 1800 against 1650, line [2][2] speaks of 150 points. In bands 1 and 3 the
// number would be negative. Adjacent literals without a comma join into one sentence, so a comma
// lost between two variants would merge them and shift the rest.
const BandSentences kWonBalanced = {{
    {"You won this rather balanced game. Congratulations!",
     "An even game for most of the way, and the win went to you. Well played!",
     "You and %s were level for a long time - you found the way to win. Congratulations!"},
    {"A balanced game and a neat victory against a stronger opponent - congratulations!",
     "You kept the balance against the stronger %s and then took the win. Well done!",
     "A level game against a better rated opponent, and you came out the winner. Nice!"},
    {"A normal victory against a lower-rated opponent.",
     "You won a balanced game against the weaker %s, as expected.",
     "You won - an expected result, as you out-rank %s by %d points."},
    {"Winning against a much better opponent is not an easy deed, especially when the game was "
     "balanced. Congratulations!",
     "You held the much stronger %s level and then won. That is a result to be proud of!",
     "A balanced game against a far higher rated player - and the victory is yours. Remarkable!"},
    {"You won a balanced game against %s - couldn't expect anything less from you.",
     "A win against %s, although a player you out-rank by %d points kept level with you for a "
     "long time.",
     "You won, but the much weaker %s kept the game even for quite a while."},
}};

// Both arguments for this table are the opponent's name, so a line may use "%s" up to twice but
// has no number to print. A "%d" added here would come out as nothing unless CourseArguments got
// its own case for it.
const BandSentences kWonBlunder = {{
    {"Nice victory - you learned how to exploit your opponent's blunders. Good for you!",
     "%s slipped, and you made sure the mistake counted. Well played!",
     "A blunder by %s, punished at once - that is how games are won. Congratulations!"},
    {"Great victory! You successfully exploited %s's blunder.",
     "Even stronger players err - %s did, and you pounced on it. Great win!",
     "You beat a stronger opponent by taking advantage of a blunder. Well spotted!"},
    {"An expected victory, gained after taking advantage of %s's mistake.",
     "%s made a mistake and you won, just as the ratings predicted.",
     "A win against a weaker opponent, sealed by %s's blunder. Nothing unexpected."},
    {"Fantastic game - you played against a much better rated opponent and won by exploiting "
     "his blunders. Congratulations!",
     "The much stronger %s blundered, and you did not let the chance slip. Superb!",
     "You won against a far better rated player by punishing a blunder. Keep your eyes open like "
     "that!"},
    {"Ok, so you won a game against the lower rated %s thanks to your opponent's blunders.",
     "A win over %s, helped along by a blunder. Against a much weaker player, that was to be "
     "expected.",
     "%s blundered and you collected the point. Why not try someone stronger next time?"},
}};

// CourseArguments has no case for this table, so its default supplies the name alone. Lines
// without any placeholder are fine, because an argument that no conversion asks for is ignored.
const BandSentences kWonDominated = {{
    {"Impressive - you won in a categorical manner against %s!",
     "You took the lead early and never let %s back into the game. Impressive!",
     "A one-sided game against an opponent of your own level. Very well played!"},
    {"Amazing victory against a stronger opponent! Your play is better than your rating "
     "indicates...",
     "You dominated the stronger %s from start to finish. Your rating should start climbing!",
     "A stronger opponent, and you never gave him a chance. Excellent game!"},
    {"A categorical victory against %s. This victory was expected, as your rating is higher...",
     "You controlled the game against the weaker %s from the beginning, as expected.",
     "A clear win over a lower rated opponent. Time to look for tougher games?"},
    {"A dominating victory against a much stronger opponent! Your play is certainly much better "
     "than your current rating...",
     "You outplayed the much better rated %s from the first moves to the last. Outstanding!",
     "Dominating a far stronger player is no small thing. Your rating does not do you justice!"},
    {"You won categorically against %s. Why don't you play someone stronger next time?",
     "%s never stood a chance - a much weaker opponent, as the ratings said.",
     "An easy, one-sided win. You could aim higher than %s, you know."},
}};

// Lost games: [band][timing][variant]. The timing grades the user's
// resistance; the weaker the opponent, the more blame.
const TimedSentences kLostDisputed = {{
    {{
        {"%s won almost instantly. Come on, show your true nature.",
         "A short and restless game, and %s took it. You can do better than that.",
         "It was over quickly - and it did not have to be. You and %s are of the same level."},
        {"You put up some resistance, but %s won this see-saw game in the end.",
         "The game swung back and forth for a while before %s took it. Keep trying!",
         "Some good moves, some bad ones, and a defeat against %s. You are close to winning."},
        {"A real fight, full of turns, and %s came out on top. Next time it could be you.",
         "You resisted well against %s in a lively game. Only the end went wrong.",
         "The lead changed hands more than once before %s won. A game to learn from."},
        {"A long, hard-fought battle - %s won it, but you can be proud of your resistance.",
         "You and %s fought for a long time and the game could have gone either way.",
         "After such a long struggle, losing to %s is a pity. You were very close."},
    }},
    {{
        {"You can do it. You can beat him, but you need to put up a better fight.",
         "%s is stronger, but you gave in too quickly. Fight harder next time.",
         "A quick defeat against the stronger %s. Slow down and look for the best moves."},
        {"You held on for a while against the stronger %s, with chances on both sides.",
         "Against a better rated opponent, a few good moves were not enough. Keep at it!",
         "%s is stronger, and showed it - but you had your moments."},
        {"You gave the stronger %s a real fight. The win is not far away.",
         "A disputed game against a higher rated opponent - you lost, but you played well.",
         "You made %s work hard for this one. That is progress!"},
        {"A long and lively fight against the stronger %s. You lost, but with honour.",
         "You held the better rated %s off for a long time. Well resisted!",
         "So long, so close, and still a loss against a stronger opponent. Don't give up!"},
    }},
    {{
        {"%s is weaker than you, and still the game was over in no time. Concentrate!",
         "A quick defeat against a lower rated opponent, in a somewhat adventurous game. Not good.",
         "You lost quickly to the lower rated %s. Take your time next game."},
        {"You lost a see-saw game to the weaker %s. That should not happen.",
         "A lower rated opponent beat you after a few turns of fortune. Be more careful.",
         "Some resistance, but a defeat against %s, who is rated below you. Not good enough."},
        {"A real fight - but against the weaker %s you should have won it.",
         "You resisted for a long while, yet the lower rated %s won. Look for your mistakes.",
         "The game swung back and forth and ended badly. %s is weaker than you, remember that."},
        {"A long struggle against the weaker %s, and you lost it. Too bad.",
         "After so many moves against a lower rated opponent, the game should have been yours.",
         "You fought long, but %s, a weaker player, had the last word."},
    }},
    {{
        {"It's over already? Looks like %s is much too strong for you.",
         "The much stronger %s won quickly. Try a player nearer your level.",
         "A short game - %s is far better rated, and it showed."},
        {"You held on for a while against the much stronger %s. Not bad at all.",
         "The much better rated %s won, but you had your chances along the way.",
         "Some resistance against a far stronger opponent - that is something to build on."},
        {"You gave the much stronger %s a real fight. Impressive, even in defeat.",
         "A far better rated opponent had to work hard to beat you. Well done!",
         "You lost, but %s, much stronger by rating, did not have it easy."},
        {"A long, disputed game against the much stronger %s. You can be proud of it.",
         "You resisted for a very long time against a far better player. Excellent fight!",
         "You kept the much stronger %s busy for ages. The win will come."},
    }},
    {{
        {"Something is wrong here... This was supposed to be your game. ",
         "A quick loss to the much weaker %s? That was not your day.",
         "You lost in no time to a far lower rated opponent. Concentrate!"},
        {"The much weaker %s beat you after a short fight. You can do much better.",
         "A few good moves, then a defeat against a far weaker opponent. Not good.",
         "%s is much weaker than you, and still won. Look at where it went wrong."},
        {"You fought, but the much weaker %s won. That should not happen.",
         "A long fight against a %d-rated player, and %s won it. You should have done better.",
         "A real fight against a far weaker opponent, and a defeat. Think it over."},
        {"A long game against the much weaker %s, and you lost it. Disappointing.",
         "After such a long struggle you should have beaten a far weaker opponent.",
         "You resisted long, but %s is much weaker by rating - this one hurts."},
    }},
}};

// Five bands of four timings of three variants, with timing 0 for the quickest defeat and 3 for
// the longest resistance. The lines take the name alone, except [4][2][1], which puts the rating
// before the name; CourseArguments singles out exactly that position. Moving that line, or writing
// a rating into another one, needs a matching change there.
const TimedSentences kLostBalanced = {{
    {{
        {"OK, so the game was quite even, and you were defeated. How come you lost so quickly, "
         "though?",
         "An even game - and then a sudden defeat against %s. Watch the board more closely.",
         "You and %s were level, but it ended too soon for you."},
        {"The game was balanced for a while, then %s found the way to win.",
         "An even game, some resistance, and a defeat. Next time it may go your way.",
         "You kept level with %s for a while. Keep it up for a few moves more next time."},
        {"A balanced game and a real fight - %s just had the last word.",
         "You held %s level for a long time. The defeat came late.",
         "An even struggle against an opponent of your level. A close loss."},
        {"A long, balanced game against %s. You lost, but it could have been a draw or better.",
         "You held the balance for ages before %s broke through. Well resisted.",
         "So long an even game deserved a better end. %s was lucky this time."},
    }},
    {{
        {"You lost quickly against %s - according to the rating difference, that was expected. "
         "The game was balanced for a bit, though.",
         "The stronger %s won quickly after an even start.",
         "A short game - level at first, then the stronger player took over."},
        {"You kept the balance against the stronger %s for a while. Not bad.",
         "An even game against a better rated opponent, until it slipped away.",
         "%s is stronger, but you held level for a good while."},
        {"You held the stronger %s level for a long time. Good resistance!",
         "A balanced game and a real fight against a better rated opponent. Well played.",
         "The stronger %s needed a long time to break the balance. You are getting there."},
        {"A long and even game against the stronger %s. A very honourable defeat.",
         "You held the balance for a very long time against a better rated player. Excellent!",
         "So long level with %s - next time a draw, or even a win, is within reach."},
    }},
    {{
        {"No way. A weaker opponent, and you lose almost immediately? ",
         "An even start, then a quick defeat against the weaker %s. Not good.",
         "%s is rated lower than you, and still won quickly. Concentrate!"},
        {"You held the weaker %s level for a while, then lost. You should have won this.",
         "An even game against a lower rated opponent, and a defeat. Be more careful.",
         "The game was balanced, and the weaker %s still took it. Not good enough."},
        {"A long, even fight against the weaker %s - and you lost it. Too bad.",
         "You resisted, but an even game against a lower rated player should end better.",
         "Balanced for a long time, then lost to %s, who is weaker by rating."},
        {"A long, level game against the weaker %s, and a defeat. Disappointing.",
         "After so many even moves you should have outplayed a lower rated opponent.",
         "You let the weaker %s hang on and then lost it all. Think it over."},
    }},
    {{
        {"OK, so this defeat was expected, seeing the rating difference between you and %s. "
         "However, you lost quickly.",
         "The much stronger %s won quickly after an even start.",
         "A short game - the far better rated player broke the balance soon."},
        {"You held the much stronger %s level for a while. That is a good sign.",
         "An even game for some moves against a far better player. Not bad at all.",
         "%s is much stronger, but you kept the balance for a good while."},
        {"You held the much stronger %s level for a long time. Very good resistance!",
         "A balanced game against a far better rated opponent, and a real fight. Well done!",
         "The much stronger %s had to work hard to break the balance."},
        {"A long and even game against the much stronger %s. A defeat to be proud of.",
         "You kept a far better player level for a very long time. Excellent!",
         "So long level with the much stronger %s - you are improving."},
    }},
    {{
        {"You didn't resist much against a lower ranked player. Be sure to win next time, ok?",
         "An even start, then a quick loss to the much weaker %s? Not your day.",
         "%s is far below you by rating, and won quickly. Concentrate!"},
        {"The much weaker %s kept level with you and then won. That should not happen.",
         "An even game against a far weaker opponent, and a defeat. Not good.",
         "You let the much weaker %s stay in the game, and paid for it."},
        {"A long, even fight against the much weaker %s - and a defeat. Disappointing.",
         "You tried to resist, all right. Still, the %d-rated %s played on even terms with you.",
         "You resisted, but against a far weaker opponent that is not enough."},
        {"A long, level game against the much weaker %s, and a defeat. That hurts.",
         "After so many moves against a far weaker opponent, the win should have been yours.",
         "You let the much weaker %s hold the balance for ages - and then lost."},
    }},
}};

// The one line with ratings here is [4][1][2], a different position from the other lost tables,
// and so it has its own test in CourseArguments. It takes name, opponent's rating and user's
// rating in that order. In "%s's" only the first two characters are the conversion; the rest is
// copied as text.
const TimedSentences kLostBlunder = {{
    {{
        {"%s should be on your level, and yet you lost almost instantly. That was certainly an "
         "accident.",
         "One mistake, and %s made you pay for it at once.",
         "A quick blunder, a quick defeat. Take a moment before every move."},
        {"You held on for a while, but a blunder gave %s the game.",
         "A single mistake cost you the game against %s. Check your moves twice.",
         "Some resistance, then a blunder - and %s did not miss it."},
        {"A real fight, spoiled by one blunder. %s took the chance.",
         "You played well for a long time, until one mistake handed %s the game.",
         "One blunder undid a good fight against %s. Don't let it happen again."},
        {"A long game, lost by one blunder. %s was waiting for it.",
         "After such a long fight, a single mistake decided it for %s. Too bad.",
         "You resisted for ages, then blundered. Stay alert to the very end."},
    }},
    {{
        {"%s is better rated, and can exploit any opportunity you give away. So don't be sad "
         "over a blunder.",
         "The stronger %s punished your mistake at once.",
         "A quick blunder against a stronger player is always costly."},
        {"You held the stronger %s off for a while, until a blunder decided it.",
         "A stronger opponent will not forgive a mistake - %s didn't.",
         "Some resistance, then one blunder, and the better rated %s won."},
        {"A good fight against the stronger %s, spoiled by a single mistake.",
         "You resisted well, but against a stronger player one blunder is enough.",
         "%s is stronger and took the one chance you gave. Still, a good game."},
        {"A long fight against the stronger %s, lost by a blunder. So close!",
         "You held a better rated opponent for a long time - one slip cost you the game.",
         "After such long resistance, a blunder let %s win. Don't be sad - you played well."},
    }},
    {{
        {"%s is weaker than you according to the ratings, but you lost. Perhaps you won't make "
         "the same mistake next time...",
         "A quick blunder against the weaker %s. Look at the board before you move.",
         "A lower rated opponent, and one mistake decided it. Not good."},
        {"You lost to the weaker %s after a blunder. That one should have been yours.",
         "A mistake handed the game to a lower rated opponent. Be more careful.",
         "Some resistance, then a blunder, and the weaker %s won."},
        {"A long fight against the weaker %s, thrown away by one blunder.",
         "You played well against a lower rated player, until one mistake cost you everything.",
         "One blunder, and %s, a weaker player, took the game. Think it over."},
        {"So many moves against the weaker %s, and one blunder decided it. Too bad.",
         "A long game you should have won, lost to a lower rated opponent by a slip.",
         "You resisted for ages, then blundered against %s. Stay focused to the end."},
    }},
    {{
        {"Oh, you lost that soon? Come on, you even had an advantage there.",
         "The much stronger %s punished your mistake at once.",
         "A quick blunder against a far better player - it happens."},
        {"You held the much stronger %s off for a while, until a mistake.",
         "A far better rated opponent will punish any blunder, and %s did.",
         "Some good resistance against the much stronger %s, ended by a slip."},
        {"A real fight against the much stronger %s, lost by one mistake. Well played otherwise!",
         "You resisted a far better player for a long time. One blunder decided it.",
         "%s is much stronger, and still needed your blunder to win."},
        {"A long fight against the much stronger %s, decided by one blunder. Impressive "
         "resistance.",
         "You held a far better rated player for ages - a single mistake cost you.",
         "So long against the much stronger %s - only a blunder could beat you."},
    }},
    {{
        {"A fatal mistake instantly punished. Keep your eyes on the board next time, even if "
         "you're playing weaker opponents.",
         "A quick blunder against the much weaker %s. That hurts.",
         "%s is far below you, and still won after your mistake. Concentrate!"},
        {"The much weaker %s won after your blunder. You should have won this easily.",
         "A mistake gave a far weaker opponent the game. Check every move.",
         "%s's rating is %d. Your is %d. You were supposed to win, but you didn't. The beauty of "
         "chess, eh?"},
        {"A long fight, and a blunder against the much weaker %s. Disappointing.",
         "You resisted, but one mistake let a far weaker opponent win.",
         "One blunder, and the much weaker %s beat you. Think it over."},
        {"So long a game against the much weaker %s, lost by a blunder. Too bad.",
         "You should have won this long game against a far weaker player - one slip cost it.",
         "After so many moves, a blunder against %s. Stay alert to the very end."},
    }},
}};

// Laid out like the other lost tables, and it shares their exception: [4][2][1] reads the rating
// first and the name second. For an opponent rated 1200 the text has "the 1200-rated" followed by
// the name. With the arguments in the usual order, neither placeholder would match its type and
// both would vanish.
const TimedSentences kLostDominated = {{
    {{
        {"OK, so %s dominated this game. The bad thing is that you seemed to just give up...",
         "%s took the lead at once and you never came back. Fight harder!",
         "A one-sided, quick defeat against a player of your level."},
        {"%s was in control most of the time, though you resisted for a while.",
         "A dominated game against %s - some resistance, but not enough.",
         "You held on for a while, but %s was better throughout."},
        {"%s dominated, but you resisted well. A defeat with some credit.",
         "You were behind almost all game, yet you fought on against %s. Good spirit.",
         "A real resistance in a game that %s controlled."},
        {"%s dominated the whole game, but you held out for a very long time.",
         "A long defence against %s. Next time, look for counter-chances earlier.",
         "You were worse all game and yet resisted for ages. Well fought!"},
    }},
    {{
        {"%s dominated this game, which should be expected according to the rating difference. "
         "However, you lost very quickly...",
         "The stronger %s took over at once and won quickly.",
         "A quick, one-sided loss against a stronger player. Don't give up so soon."},
        {"The stronger %s controlled the game, but you resisted for a while.",
         "A better rated opponent dominated - some resistance from you, though.",
         "%s was stronger throughout, as the ratings say."},
        {"The stronger %s dominated, but you put up a real resistance. Good!",
         "You fought on against a better rated player who controlled the game. Well done.",
         "%s had the upper hand all game, yet had to work for the win."},
        {"The stronger %s dominated the game, but you held out for a very long time.",
         "A long defence against a better rated player. You made it hard for %s.",
         "Dominated, but very tough to beat - well resisted against %s!"},
    }},
    {{
        {"No way. A weaker opponent, and you lose almost immediately...",
         "The weaker %s dominated you from the start. What happened?",
         "A quick, one-sided defeat against %s, who is rated below you. Not good."},
        {"The weaker %s controlled this game. You should have done much better.",
         "A lower rated opponent dominated you. Time to look at your mistakes.",
         "%s, weaker by rating, was better all game. Not good enough."},
        {"The weaker %s dominated, and your resistance came too late.",
         "You fought, but a lower rated opponent controlled the game. Think it over.",
         "%s is weaker than you, and still had the upper hand throughout."},
        {"A long game dominated by the weaker %s. You resisted, but that is not enough.",
         "A lower rated opponent controlled the whole game. Disappointing.",
         "You held out for ages, but the weaker %s was better all the way."},
    }},
    {{
        {"OK, so this defeat was expected, seeing the rating difference between you and %s. "
         "However, it looks like you renounced the game quickly...",
         "The much stronger %s took over at once and won quickly.",
         "A quick, one-sided loss against a far better player. Try someone nearer your level."},
        {"The much stronger %s controlled the game, but you resisted for a while.",
         "A far better rated opponent dominated, as expected. Some resistance, though.",
         "%s is much stronger, and it showed."},
        {"The much stronger %s dominated, but you put up a real fight. Good!",
         "You resisted well against a far better rated player who controlled the game.",
         "%s had the upper hand all game, and still had to work for the win."},
        {"The much stronger %s dominated, but you held out for a very long time. Well done!",
         "A long defence against a far better player - that takes character.",
         "Dominated by the much stronger %s, but never easy to beat. Well resisted!"},
    }},
    {{
        {"Incredible. You didn't resist at all against a much weaker player...",
         "The much weaker %s dominated you from the start? Not your day.",
         "A quick, one-sided loss to %s, far below you by rating. Concentrate!"},
        {"The much weaker %s controlled the game. That should never happen.",
         "A far weaker opponent dominated you. Look closely at your moves.",
         "%s, much weaker by rating, was better all game. Not good."},
        {"The much weaker %s dominated, and your resistance was not enough.",
         "You tried to resist, all right. Still, the %d-rated %s, dominated you. ",
         "You fought, but a far weaker opponent controlled the game."},
        {"A long game dominated by the much weaker %s. Disappointing.",
         "You held out for ages against a far weaker player who was better all game.",
         "The much weaker %s had the upper hand throughout. Think it over."},
    }},
}};

// Drawn games: the draw weighed against the rating band. [band][variant]
const BandSentences kDrawnDisputed = {{
    {"A game full of turns between you and %s, and a draw in the end. Fair enough.",
     "You turned a difficult game into a draw against %s. Not bad.",
     "Ups and downs on both sides, and a fair draw with an opponent of your level."},
    {"Very well! You turned a defeat in a draw, playing against a stronger opponent.",
     "A draw against the stronger %s after a game full of turns. Good!",
     "You held the stronger %s to a draw in a lively game. Well done!"},
    {"You only got a draw against a weaker opponent. You can do better...",
     "A disputed game and only a draw against the weaker %s.",
     "%s is weaker than you - a draw in such a game is not enough."},
    {"Impressive - you played against a much better rated opponent and turned a defeat into a "
     "draw. Congratulations!",
     "A draw against the much stronger %s, after a game full of turns. Excellent!",
     "You held the far better rated %s to a draw. Well fought!"},
    {"A draw obtained from a not-so-good position. According to the rating difference, you "
     "should've won this game.",
     "Only a draw against the much weaker %s, in a game that swung both ways.",
     "A draw against a far weaker opponent. You should have won this."},
}};

// Uses the same arguments as kWonBalanced, the name and the rating difference, so the same limit
// holds: "%d" only where the user is the higher rated. With 1900 against 1400, line [4][2] says
// that the user outranks the opponent by 500 points.
const BandSentences kDrawnBalanced = {{
    {"The game ended with each of you neutralizing the other. Not bad.",
     "A balanced game and a fair draw with %s.",
     "You and %s cancelled each other out. A fair result."},
    {"Nice game, you managed to neutralize a stronger player!",
     "A balanced draw against the stronger %s. Well done!",
     "You kept the stronger %s in check all game. A good draw."},
    {"You played a weaker opponent, and you got a draw. Be more careful next time.",
     "Only a draw against the weaker %s, who kept the balance with you.",
     "A draw against %s, a player you out-rank by %d points. You can do better."},
    {"Spectacular - you neutralized a much better rated opponent. Well done!",
     "A balanced draw against the much stronger %s. Excellent!",
     "You held a far better rated player level all game. Great result!"},
    {"A balanced game and only a draw against the much weaker %s.",
     "You could not break the balance against the far weaker %s. Too bad.",
     "A disappointing result, seeing how you outrank %s by %d points."},
}};

// Draws have no separate blunder and dominated tables as won and lost games do; these lines speak
// more generally of a game that leaned to one side. They take only the name, through the default
// case of CourseArguments.
const BandSentences kDrawnDecided = {{
    {"One side had the upper hand, and still the game ended in a draw with %s.",
     "A decided game that ended in a draw. Somebody let a win slip away.",
     "A draw with %s, though the game leaned clearly to one side."},
    {"You got a draw against a stronger player, which is nice. But a victory was also possible "
     "this game.",
     "A draw against the stronger %s - and you had chances for more.",
     "You had the upper hand against the stronger %s at some point. A draw is still good."},
    {"A weaker opponent, a better board position, and you got a draw. You could do better...",
     "Only a draw against the weaker %s, though the game leaned your way.",
     "You let the weaker %s escape with a draw."},
    {"A draw against the much stronger %s, in a game that leaned to one side. Good result!",
     "You held the much better rated %s to a draw. Well done!",
     "A far stronger opponent, a one-sided game, and still a draw. Not bad at all."},
    {"Only a draw against the much weaker %s, in a game that was decided. Too bad.",
     "You let the far weaker %s off with a draw.",
     "A much weaker opponent, a clear game, and just a draw. You can do better."},
}};

// Bands 0 to 3 are given the name, while band 4 is given the opponent's rating and nothing else. A
// "%s" in a band 4 line would meet a number and print nothing, and a "%d" in the other bands would
// meet a name. Most of the wording treats the stalemate as a win that the user let slip, so it
// suits a game in which the user stood better.
const BandSentences kStalemate = {{
    {"Well, you should've won this one. Be more careful next time...",
     "A stalemate with %s - check what your opponent can still move before you play.",
     "Stalemate! Watch out for a king with no moves next time."},
    {"So close and so far to victory... In chess, every mistake counts - some are just more "
     "costly than others.",
     "A stalemate against the stronger %s, when a win was near. Careful!",
     "You nearly beat the stronger %s - a stalemate took it away."},
    {"You were careless and %s escaped with a stalemate.",
     "The weaker %s was saved by stalemate. Look at the king's squares first.",
     "A stalemate against a lower rated opponent. You had the win in hand."},
    {"You kept your stand against a much better rated opponent, which is good. Too bad you were "
     "careless in the ending and fell for a stalemate...",
     "A stalemate against the much stronger %s. A good result, but a win slipped away.",
     "You held the much stronger %s, then let a stalemate happen. So close!"},
    {"Careless play. You were supposed to win comfortably against a %d-rated player and you ended "
     "in stalemate.",
     "Stalemate against a %d-rated player? The win was yours to take.",
     "A stalemate against a much weaker opponent. Always leave the king a square!"},
}};

// One line per band and no variants. The entries follow the codes of RatingBand, which are not
// sorted by strength: about even, opponent stronger, weaker, much stronger, much weaker. Swapping
// two entries would praise or tease the user for the wrong opponent. Each line takes the name as
// its single argument.
const BandLine kFirstVictory = {
    "Congratulations! This is your first victory against %s.",
    "Great! This is your first victory against %s",
    "This is your first victory against %s.",
    "Fantastic! This is your first victory against %s.",
    "As expected, this is your first victory against %s.",
};
// The count is written into the wording and is not an argument, so these lines are true only at
// exactly five victories. The same holds for the other milestone tables below, each with its own
// number.
const BandLine kFiveWins = {
    "5 victories against %s, well done.",
    "Bravo! This is your 5th victory against %s.",
    "Nice. 5 solid and normal victories against %s, as nobody would expect less from you.",
    "Wow, 5 victories against the much better rated %s.",
    "A true milestone - the 5th victory against %s. (why do you keep playing weaker players?)",
};
// As with the other milestones, the name is the only argument. A new milestone needs a table like
// this one, an enumerator and a case in HistorySentence; HistoryTableTakesNumber can stay as it is
// while the lines contain no "%d".
const BandLine kTenWins = {
    "OK, that's a round number - 10 victories against %s. Keep going!",
    "Cool! 10 victories against the better rated %s",
    "Counting up to 10 victories against %s. Nice and clean.",
    "Impressive. You gathered 10 victories against %s.",
    "More of the same - 10 victories against poor %s. Martyrize somebody else, would you?",
};
// The lines speak of just reaching the twentieth victory, so they would read wrongly if shown
// again at the twenty-first.
const BandLine kTwentyWins = {
    "Well played! You just passed the 20th victory mark against %s.",
    "Bravo! 20 victories against %s - quite a milestone!",
    "20 victories against %s - maybe it's time to play against stronger opponents?",
    "Great, so you managed to pass the 20th victory milestone against %s!",
    "Impressive. 20 victories against %s - never mind the rating difference between you.",
};
// The entries for bands 0 and 4 each run over two source lines and are still one string. The table
// has five entries, one for each band, however many literals are seen.
const BandLine kFiftyWins = {
    "Well done! 50 victories against %s! What are you up to - going all the way to 100 "
    "victories?",
    "Very well! You've passed the 50th victory mark against %s!",
    "50 victories and you still enjoy playing %s ? Go for a stronger challenge!",
    "50 victories against %s - a much better rated player. Incredible.",
    "Who would believe you still enjoy winning against poor %s? Your current milestone is 50 "
    "victories.",
};
// The text does not depend on the opponent, but it is repeated for all five bands so that
// HistorySentence can index this table like the others. With no placeholder in it, a name passed
// along is simply not used.
const BandLine kHundredWins = {
    "100. Doesn't this number feel magic?", "100. Doesn't this number feel magic?",
    "100. Doesn't this number feel magic?", "100. Doesn't this number feel magic?",
    "100. Doesn't this number feel magic?",
};
// Each band has one "%s" for the name. The wording weighs the loss by the ratings, consoling in
// bands 1 and 3 and surprised in bands 2 and 4, so the order of the entries must stay that of the
// band codes.
const BandLine kFirstDefeat = {
    "Defeats happen... This is the first time %s defeated you - why don't you try a rematch?",
    "Well, this is your first loss against %s - don't be sad, though, as he/she is stronger than "
    "you (or so the ratings indicate...).",
    "This is your first defeat against %s. Normally you should've won (at least according to "
    "your current rating value).",
    "Well, you lost - but it was a premiere nonetheless: your first loss against %s, a much "
    "stronger player (by ratings).",
    "This is the first time you lose against %s. Weird, according to the rating difference you "
    "should've won comfortably...",
};
// These lines take a number, the length of the streak that just ended, and never the name. Only
// bands 0 and 2 print it: after seven wins band 0 says "after 7 victories", while bands 1, 3 and 4
// ignore the argument. A "%s" here would need a change to HistoryTableTakesNumber and to the
// arguments given.
const BandLine kLossBrokeWinningStreak = {
    "You lost and broke the current winning streak after %d victories. Too bad... Don't give up "
    "though - take your revenge!",
    "You went against a higher rated opponent and lost. Unfortunately, this also broke your "
    "winning streak...",
    "This game put an end to your chain of %d consecutive victories. Your opponent was weaker, "
    "so you should've normally won...",
    "You bite more than you could chew - and lost, wasting your current winning streak. Don't "
    "feel bad though - just aim for a lower rating opponent next time.",
    "This defeat broke your current victory streak - and you lost against a weaker player.",
};
// Same arguments as for a lost streak, and the number is again printed in bands 0 and 2 only. It
// must be the count of victories before the draw, since the draw itself has already ended the
// streak.
const BandLine kDrawBrokeWinningStreak = {
    "You drew and broke the current winning streak after %d victories. Too bad... Don't give up "
    "though - you should win next time.",
    "You drew against a higher rated opponent. Unfortunately, this draw broke your winning "
    "streak...",
    "This draw put an end to your chain of %d consecutive victories. Your opponent was weaker, "
    "so you should've normally won...",
    "You got a draw against a much better rated opponent, which is not bad at all. However, this "
    "attempt wasted your current winning streak.",
    "This draw broke your current victory streak - and you drew against a much weaker player.",
};

// The streak tables are indexed by variant and not by rating band, and each of their lines has one
// "%d" and no name. Here the number is the new record, counting the game just won.
const SentenceVariants kWinningStreakRecord = {
    "New winning streak record : %d triumphs in a row.",
    "Winning streak record improved : %d consecutive victories.",
    "The winning streak record climbs to %d succesive victories.",
};
// The number here is the count of defeats before the present win and not a record. After six
// losses and then a win it must be 6, so it has to be taken before the losing streak is set back.
const SentenceVariants kLosingStreakEnded = {
    "Losing streak ended : 1st victory after %d defeats.",
    "Current losing streak ends after %d consecutive loses.",
    "Losing streak broken : 1st success after %d consecutive defeats.",
};
// The number is the length of the drawing streak with the latest draw included, as the lines
// announce it as the new record.
const SentenceVariants kDrawingStreakRecord = {
    "New drawing streak record : %d consecutive draws.",
    "Drawing streak record improved : %d draws in a row.",
    "New drawing streak record : %d draws in a row.",
};
// The counterpart of the winning record: the number is the length of the losing streak with the
// latest defeat included. It differs from kLosingStreakEnded, whose number belongs to a streak
// that is already over.
const SentenceVariants kLosingStreakRecord = {
    "Record losing streak : %d defeats in a row.",
    "New losing streak record : %d consecutive defeats.",
    "Losing streak record improved: %d loses in a row.",
};

// Limits an index to 0..last, both ends included, so last is the highest valid index and not the
// size of the table. Clamp(7, 4) gives 4, Clamp(-1, 4) gives 0 and Clamp(3, 4) leaves 3. The
// lookups below rely on it because they index the tables without any other check.
int Clamp(int value, int last) {
  return value < 0 ? 0 : value > last ? last : value;
}

// Finds the tables that have no timing dimension. A null answer means only that the code is not
// one of these; for the four lost tables it is the normal result. A new table of this shape needs
// a case here, or CourseSentence will answer with an empty text.
const BandSentences* BandTableOf(CourseTable table) {
  switch (table) {
    case CourseTable::kWonDisputed:
      return &kWonDisputed;
    case CourseTable::kWonBalanced:
      return &kWonBalanced;
    case CourseTable::kWonBlunder:
      return &kWonBlunder;
    case CourseTable::kWonDominated:
      return &kWonDominated;
    case CourseTable::kDrawnDisputed:
      return &kDrawnDisputed;
    case CourseTable::kDrawnBalanced:
      return &kDrawnBalanced;
    case CourseTable::kDrawnDecided:
      return &kDrawnDecided;
    case CourseTable::kStalemate:
      return &kStalemate;
    default:
      return nullptr;
  }
}

// The counterpart of BandTableOf for lost games, whose sentences also depend on timing. The two
// functions share no table code, so at most one of them gives a table for a given code. They are
// separate because the two kinds of table have different types and cannot come back through one
// pointer type.
const TimedSentences* TimedTableOf(CourseTable table) {
  switch (table) {
    case CourseTable::kLostDisputed:
      return &kLostDisputed;
    case CourseTable::kLostBalanced:
      return &kLostBalanced;
    case CourseTable::kLostBlunder:
      return &kLostBlunder;
    case CourseTable::kLostDominated:
      return &kLostDominated;
    default:
      return nullptr;
  }
}

// Walks the conversions of a pattern: calls out for literal text and fill for
// each "%s" or "%d" with its argument index.
template <typename Literal, typename Fill>
void WalkPattern(std::string_view pattern, Literal literal, Fill fill) {
  // Counts the conversions met so far, and so gives each one its argument index. Only "%s" and
  // "%d" advance it; "%%" and plain text do not.
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < pattern.size()) {
    // A percent sign counts as the start of a conversion only when another character follows. This
    // keeps the read of the next character inside the pattern, and a final "%", as in "100%", is
    // copied as ordinary text.
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      const char c = pattern[i + 1];
      // The escape must be handled as a pair. Stepping over one character only would let the
      // second "%" join with what follows, so that "%%d" would ask for an argument and not print
      // "%d".
      if (c == '%') {
        literal(std::string_view("%"));
        i += 2;
        continue;
      }
      // The letter goes along with the index so that the callback can compare the wanted type with
      // the argument it finds. The index moves on even if the callback prints nothing, which keeps
      // later placeholders on their own arguments.
      if (c == 's' || c == 'd') {
        fill(c, next++);
        i += 2;
        continue;
      }
    }
    // Everything else is passed on one character at a time. An unknown conversion such as "%x"
    // also lands here: the "%" is copied now and the "x" in the next round, with no argument used
    // up.
    literal(pattern.substr(i, 1));
    ++i;
  }
}

}  // namespace

// Builds the finished sentence. Unlike printf, it checks the type and presence of each argument,
// so a wrong list leaves gaps in the text and does not read memory it should not. Arguments are
// used in order: "%s is rated %d, you %d" with a name, 1650 and 1500 fills the name first, then
// 1650, then 1500. Only the pattern is scanned, so a percent sign inside a name is printed as it
// is.
std::string FormatSentence(std::string_view pattern, std::span<const SentenceArg> args) {
  std::string out;
  // The extra 32 characters leave room for a name or a few numbers without growing the string
  // again. It is no limit; a longer name still fits, since the string grows when needed.
  out.reserve(pattern.size() + 32);
  WalkPattern(
      pattern, [&](std::string_view text) { out += text; },
      [&](char kind, std::size_t index) {
        // A placeholder beyond the end of the list is dropped and the text around it stays.
        // Surplus arguments are never asked for, which is why a line without placeholders can
        // share an argument list with lines that have them.
        if (index >= args.size()) return;
        const SentenceArg& arg = args[index];
        // The type is tested before std::get, which would throw std::bad_variant_access on the
        // wrong alternative. When letter and type disagree nothing is written: a number under "%s"
        // is not converted to text.
        if (kind == 's' && std::holds_alternative<std::string>(arg))
          out += std::get<std::string>(arg);
        else if (kind == 'd' && std::holds_alternative<int>(arg))
          out += std::to_string(std::get<int>(arg));
      });
  // The result is a string of its own and does not depend on the pattern or the arguments
  // afterwards. An empty pattern, as the lookups give for an unknown code, yields an empty string.
  return out;
}

// Tells whether FormatSentence could fill each placeholder of a pattern, without building the
// text. It walks the pattern with the same WalkPattern, so both agree on what counts as a
// conversion and which argument belongs to it. Arguments left over do not count as a misfit: a
// line with no placeholder fits any list, an empty one included.
bool SentenceFitsArguments(std::string_view pattern, std::span<const SentenceArg> args) {
  bool fits = true;
  WalkPattern(
      pattern, [](std::string_view) {},
      [&](char kind, std::size_t index) {
        // The return leaves only the callback, and the walk goes on to the end of the pattern.
        // That does no harm, because fits is only ever changed from true to false. Without the
        // return, the next statement would read past the end of the list.
        if (index >= args.size()) {
          fits = false;
          return;
        }
        const bool number = std::holds_alternative<int>(args[index]);
        // The two sides must agree: "%d" needs an int and "%s" needs something that is not an int.
        // A rating under "%s" and a name under "%d" both give false, the two cases in which
        // FormatSentence would leave a gap.
        if ((kind == 'd') != number) fits = false;
      });
  return fits;
}

// Looks up the pattern for a course remark; the placeholders are still in it and are filled later
// with the list from CourseArguments. The pointer leads to a string literal, so it stays valid for
// the whole run and must not be freed. Timing matters only for the lost tables and is ignored for
// the others.
const char* CourseSentence(CourseTable table, int band, int timing, int variant) {
  // Indices out of range are pulled to the nearest valid one, so that a lookup with a known table
  // always finds a sentence. The limits follow the table sizes, five bands and three variants, and
  // must change with them.
  band = Clamp(band, 4);
  variant = Clamp(variant, 2);
  // The timed tables are tried first, but the order is of no consequence because no code is known
  // to both lookups. The last valid timing is 3, the longest games. For example, band 4, timing 2,
  // variant 1 of kLostDisputed gives the line that begins "A long fight against a %d-rated
  // player".
  if (const TimedSentences* timed = TimedTableOf(table))
    return (*timed)[static_cast<std::size_t>(band)][static_cast<std::size_t>(Clamp(timing, 3))]
                   [static_cast<std::size_t>(variant)];
  if (const BandSentences* banded = BandTableOf(table))
    return (*banded)[static_cast<std::size_t>(band)][static_cast<std::size_t>(variant)];
  // Reached only when neither lookup knows the code. The empty literal lets the caller format or
  // append the result without testing for null.
  return "";
}

// Gives the arguments in the order in which the chosen sentence uses them; the tables and these
// cases have to be kept in step. The indices are compared as given, while CourseSentence clamps
// its own, so band, timing and variant should already be in range. Otherwise a band of 5 would
// select a band 4 sentence but not its special argument list.
std::vector<SentenceArg> CourseArguments(CourseTable table, int band, int timing, int variant,
                                         const std::string& name, int opponentRating,
                                         int userRating) {
  switch (table) {
    // The opponent's rating comes before the user's because lines such as [1][1] and [3][1] name
    // the opponent first. Line [4][2] prints only the first of the two numbers, and that is the
    // opponent's.
    case CourseTable::kWonDisputed:
      return {name, opponentRating, userRating};
    // The difference is positive when the user is the higher rated, which is what "out-rank by %d
    // points" needs: 1800 against 1650 gives 150. It is negative against a stronger opponent, but
    // the lines for those bands do not print it.
    case CourseTable::kWonBalanced:
    case CourseTable::kDrawnBalanced:
      return {name, userRating - opponentRating};
    case CourseTable::kWonBlunder:
      return {name, name};
    // These three tables have their rating line at the same position, [4][2][1], so one test
    // serves them all. The number stands first there because the wording puts "%d-rated" ahead of
    // the name.
    case CourseTable::kLostDisputed:
    case CourseTable::kLostBalanced:
    case CourseTable::kLostDominated:
      if (band == 4 && timing == 2 && variant == 1) return {opponentRating, name};
      return {name};
    // This table needs its own case because its line with numbers is at [4][1][2] and compares
    // both ratings. Under the test used for the other lost tables, that line would receive only
    // the name and lose both numbers.
    case CourseTable::kLostBlunder:
      if (band == 4 && timing == 1 && variant == 2) return {name, opponentRating, userRating};
      return {name};
    case CourseTable::kStalemate:
      // Braces around a single int make a list with one argument here, not a vector of that many
      // elements. The name is left out because the band 4 lines speak only of a player with that
      // rating.
      if (band == 4) return {opponentRating};
      return {name};
    // Covers kWonDominated, kDrawnDisputed and kDrawnDecided, whose lines need at most the name. A
    // new table also ends up here until it has a case, which is enough only as long as its lines
    // contain no number and no second placeholder.
    default:
      return {name};
  }
}

// Comments on a draw by agreement. The wording reads class 1 as the user standing better, 2 as an
// even game, and 3 and 4 as the user standing worse. The texts hold no placeholders and can be
// appended as they are.
const char* AgreementRemark(int courseClass) {
  switch (courseClass) {
    case 1:
      return "Sorry, but I can't understand why did you agree to the draw. The situation was "
             "overall advantageous for you.";
    case 2:
      return "OK, the situation seems even - the draw is a logical choice.";
    // Classes 3 and 4 share a text: for both, the user's position is the poorer one and the draw
    // counts as a gain.
    case 3:
    case 4:
      return "Well, it looks like you were the winning side on this draw - in my opinion your "
             "position isn't great.";
    // Another class gives an empty text and not null, so it can be appended without a test and
    // adds nothing.
    default:
      return "";
  }
}

// Comments on the user's resignation by how the user stood: 1 better, 2 even, 4 worse. The first
// two question the decision and the last agrees with it. As in AgreementRemark, there is nothing
// to fill in.
const char* ResignationRemark(int value) {
  switch (value) {
    case 1:
      return "Sorry, but I can't see your reason to resign - the situation seems to be in your "
             "favor. Perhaps you can see more than me?";
    case 2:
      return "Sorry, but I can't see your reason for resigning - the situation seems balanced. "
             "Then again, maybe your eye is more trained than mine...";
    // The scale jumps from 2 to 4. A value of 3 has a text in AgreementRemark but none here, so it
    // falls to the default and gives an empty remark.
    case 4:
      return "OK, resigning here seemed a logical choice.";
    default:
      return "";
  }
}

// Gives the pattern for a milestone or a broken streak in the given band. Whether its argument is
// the name or a number depends on the table alone, and HistoryTableTakesNumber answers that; the
// caller should ask it before filling the pattern.
const char* HistorySentence(HistoryTable table, int band) {
  // The clamp has to come before the conversion to the unsigned type. A band of -1 converted
  // directly would become a huge index far outside the table, while here it becomes 0.
  const std::size_t b = static_cast<std::size_t>(Clamp(band, 4));
  switch (table) {
    case HistoryTable::kFirstVictory:
      return kFirstVictory[b];
    case HistoryTable::kFiveWins:
      return kFiveWins[b];
    case HistoryTable::kTenWins:
      return kTenWins[b];
    case HistoryTable::kTwentyWins:
      return kTwentyWins[b];
    case HistoryTable::kFiftyWins:
      return kFiftyWins[b];
    case HistoryTable::kHundredWins:
      return kHundredWins[b];
    case HistoryTable::kFirstDefeat:
      return kFirstDefeat[b];
    case HistoryTable::kLossBrokeWinningStreak:
      return kLossBrokeWinningStreak[b];
    case HistoryTable::kDrawBrokeWinningStreak:
      return kDrawBrokeWinningStreak[b];
  }
  // The switch has no default, so a compiler that warns about unhandled enumerators can point out
  // a new table without a case. This line answers for values that match none of them.
  return "";
}

// True for the two broken-streak tables, whose single argument is a count of victories; the other
// history tables take the name or nothing. The answer is per table, not per line: it is true for
// bands 1, 3 and 4 as well, although their lines print no number, and the count is then ignored.
// Giving a name here would make "%d" in bands 0 and 2 disappear.
bool HistoryTableTakesNumber(HistoryTable table) {
  return table == HistoryTable::kLossBrokeWinningStreak ||
         table == HistoryTable::kDrawBrokeWinningStreak;
}

// Gives a streak pattern whose single argument is a count, for each table and variant. Since the
// lines of a table say the same thing in other words, the variant can be chosen freely, and a
// value outside 0..2 is moved to the nearest end.
const char* StreakSentence(StreakTable table, int variant) {
  const std::size_t v = static_cast<std::size_t>(Clamp(variant, 2));
  switch (table) {
    case StreakTable::kWinningStreakRecord:
      return kWinningStreakRecord[v];
    case StreakTable::kLosingStreakEnded:
      return kLosingStreakEnded[v];
    case StreakTable::kDrawingStreakRecord:
      return kDrawingStreakRecord[v];
    case StreakTable::kLosingStreakRecord:
      return kLosingStreakRecord[v];
  }
  // As in HistorySentence, an unknown code ends in an empty text, which FormatSentence turns into
  // an empty string whatever the arguments are.
  return "";
}

}  // namespace qv
