"""The two ways of splitting a Windows command line into arguments, as the
programs that konv.bat starts may split it: a model written here, against
which the recorded command lines are held."""


def _split_ordinary(text, i, words):
    """The usual Windows rules for the arguments after the program name:
    blanks and tabs separate outside quotes; 2n backslashes before a quote
    give n and the quote toggles quoting, 2n+1 give n and a literal quote;
    other backslashes are literal; "" inside quotes gives a quote."""
    n = len(text)
    while True:
        while i < n and text[i] in b" \t":
            i += 1
        if i >= n:
            return words
        word = bytearray()
        quoted = False
        while i < n and (quoted or text[i] not in b" \t"):
            if text[i:i + 1] == b"\\":
                j = i
                while j < n and text[j:j + 1] == b"\\":
                    j += 1
                if j < n and text[j:j + 1] == b'"':
                    word += b"\\" * ((j - i) // 2)
                    if (j - i) % 2:
                        word += b'"'
                        i = j + 1
                    else:
                        i = j
                    continue
                word += text[i:j]
                i = j
            elif text[i:i + 1] == b'"':
                if quoted and text[i + 1:i + 2] == b'"':
                    word += b'"'
                    i += 2
                else:
                    quoted = not quoted
                    i += 1
            else:
                word.append(text[i])
                i += 1
        words.append(bytes(word))


def split_program_first(text):
    """Splits a command line as Windows' C run-time builds argv: the program
    name runs to the first blank or tab outside quotes, its quotes toggle
    and are dropped and its backslashes are plain; the ordinary rules hold
    after it."""
    i, n = 0, len(text)
    word = bytearray()
    quoted = False
    while i < n and (quoted or text[i] not in b" \t"):
        if text[i:i + 1] == b'"':
            quoted = not quoted
        else:
            word.append(text[i])
        i += 1
    return _split_ordinary(text, i, [bytes(word)])


def split_all_ordinary(text):
    """Splits a command line by the ordinary rules from its first byte,
    the program name included."""
    return _split_ordinary(text, 0, [])
