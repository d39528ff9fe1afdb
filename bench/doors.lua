-- Zelvane's parts written as an aircraft author would write them for a
-- scripting plug-in: the script is driven once a frame, steps every part,
-- and leaves each part's position where its dataref reads it. The host sets
-- part_count, the plug-in's number of parts, before it runs the script.

local parts = {}
-- What the datarefs read.
positions = {}
for i = 1, part_count do
    parts[i] = { position = 0, moving = false, down = false, toggle = false }
    positions[i] = 0
end

-- A press starts the part towards the other end, or turns it round.
function press(i)
    local part = parts[i]
    local was = part.toggle
    part.toggle = not was
    part.moving = true
    part.down = was
end

-- One frame: every part one step, then the press of part `pressed`.
function frame(pressed)
    for i = 1, part_count do
        local part = parts[i]
        if part.moving then
            if part.down then
                part.position = part.position - 1
                if part.position <= 0 then
                    part.position = 0
                    part.moving = false
                end
            else
                part.position = part.position + 1
                if part.position >= 99 then
                    part.position = 99
                    part.moving = false
                end
            end
        end
        positions[i] = part.position
    end
    press(pressed)
end
